// placeholder: interface only, filled in by the module owner
#include "plt_internal.h"

// Defines the shared records PL_COLORI and PL_COLORC, and colour calls with empty bodies that
// change neither. Results passed by reference or span keep the caller's values, so a variable
// given to GETCOLOR must be set beforehand.
PlColorI PL_COLORI;
PlColorC PL_COLORC;

void NEWCOLOR(const int& icolor) {}
void GETCOLOR(int& icolor) {}
void GETCOLORINDEX(int& index) {}
void NEWCOLORNAME(std::string_view name) {}
void NEWCOLORRGB(const int& ir, const int& ig, const int& ib) {}
void GETCOLORRGB(const int& icolor, int& ir, int& ig, int& ib, std::span<char> name) {}
void GETNUMCOLOR(int& n) {}
void GETNUMSPECTRUM(int& n) {}
void COLORMAPDEFAULT() {}
void CONVRT2UC(std::span<char> str) {}
void LWR2UPR(std::span<char> str) {}
void COLORSPECTRUMHUES(const int& ncols, std::string_view hues) {}
void COLORSPECTRUMTRP(const int& ncols, const int& nbase, const int irgbbase[], const float colwidth[]) {}
void COLORSPECTRUMRGB(const int& ncols, const int irgb[]) {}
