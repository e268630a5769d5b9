// placeholder: interface only, filled in by the module owner
#include "plt_internal.h"

// Defines the shared record PLT10_OLD and a set of plot calls with empty bodies, none of which
// reads or changes that record. They do not pass on to the PLOPEN, PLOT or NEWFACTOR family, so
// calling them leaves the plot state and the store untouched.
Plt10Old PLT10_OLD;

void PLOTS(const int& ibuf, const int& ips, const int& iscr) {}
void PLOTON() {}
void PLOTOF() {}
void ERASE() {}
void FACTOR(const float& f) {}
// x, y and f are not written, so the caller sees the values it passed in; the same holds for
// WHEREC, WINPIX and GETWINPIX.
void WHERE(float& x, float& y, float& f) {}
void WHEREC(float& x, float& y) {}
void WINPIX(int& nx, int& ny, float& scale) {}
void GETWINPIX(int& nx, int& ny, float& scale) {}
void GRID(const float& x, const float& y, const int& nx, const float xd[], const int& ny, const float yd[], const int& lmask) {}
void COLOR(const int& kcolor) {}
void SETCOL(const int& kcolor, const float& r, const float& g, const float& b) {}
// The empty braces value-initialise the int, so the result is 0 for any arguments.
int IRAM(const int& i, const int& n, const int& mask) {  return {};}
void SYMBOL(const float& x, const float& y, const float& height, std::string_view text, const float& angle, const int& nchar) {}
void SYMBL(const float& x, const float& y, const float& height, const int& isym, const float& angle, const int& nc) {}
void NUMBER(const float& x, const float& y, const float& height, const float& value, const float& angle, const int& ndec) {}
void SOFFSET(const float& scale, const float& cosa, const float& sina, float xtab[], float ytab[]) {}
// The array comes back unchanged.
void SCALE(float array[], const float& axlen, const int& npts, const int& inc) {}
void AXIS(const float& x, const float& y, std::string_view title, const int& nc, const float& axlen, const float& angle, const float& firstv, const float& deltav) {}
void AXIS2(const float& x, const float& y, std::string_view title, const int& nc, const float& chfac, const float& axlen, const float& dtic, const float& angle, const float& firstv, const float& deltav) {}
void LINE(const float xarray[], const float yarray[], const int& npts, const int& inc, const int& lintyp, const int& inteq) {}
void CURVE(const float xarray[], const float yarray[], const int& n, const float& delta) {}
