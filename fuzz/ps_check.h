// Well-formedness of a PostScript file written by the PostScript device:
// header, pages with their prolog and drawing records, bounding boxes and a
// trailer whose page count agrees with the pages in the file.
#pragma once

#include <string>
#include <string_view>

namespace pltfuzz {

// "" when the file is well formed, else the first fault and its line number.
std::string check_ps_text(std::string_view text);

// The same for a file on disk.
std::string check_ps_file(const std::string& path);

}  // namespace pltfuzz
