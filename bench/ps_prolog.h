// The prolog that opens every PostScript page libPlt writes, from the
// context save to the default pen, kept apart from the library as a
// reference: the benchmark floor writes it and the fuzz checker expects it.
#pragma once

namespace ps_reference {

inline const char* const PageProlog[] = {
    "gsave  %Save current context",
    "% Define macros for drawing",
    "/rscal {10 div exch 10 div exch } bind def",
    "/M { rscal moveto } bind def",
    "/L { rscal lineto } bind def",
    "/SG { setgray } bind def",
    "/NP { newpath } bind def",
    "/SL { setlinewidth } bind def",
    "/CPSM { currentpoint stroke moveto } bind def",
    "/CFS  { closepath fill stroke } bind def",
    "/CO { 2 index 255 div 2 index 255 div 2 index 255 div",
    "      setrgbcolor pop pop pop } bind def",
    "/LAND { 0 790 translate -90 rotate } bind def",
    "",
    "% Set up for default line type and width",
    " 1 setlinejoin 0.25 SL [ ] 0 setdash 0 SG",
};

}  // namespace ps_reference
