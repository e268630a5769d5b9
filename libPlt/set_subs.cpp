// placeholder: interface only, filled in by the module owner
#include "plt_internal.h"


void PLOT_1(const float& x, const float& y, const int& ifunc) {}
void POLYLINE_1(const float x[], const float y[], const int& n, const int& ifill) {}
void SET_SCL(const float& fx, const float& fy) {}
void SET_PEN(const int& ipen) {}
void SET_PAT(const int& ipat) {}
void SET_COLOR(const int& icol) {}
