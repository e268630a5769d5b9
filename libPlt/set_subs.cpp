// placeholder: interface only, filled in by the module owner
#include "plt_internal.h"

PlPrimI PL_PRIMI;
PlPrimR PL_PRIMR;
PlPrimL PL_PRIML;

void PLOT_1(const float& x, const float& y, const int& ifunc) {}
void POLYLINE_1(const float x[], const float y[], const int& n, const int& ifill) {}
void SET_SCL(const float& fx, const float& fy) {}
void SET_PEN(const int& ipen) {}
void SET_PAT(const int& ipat) {}
void SET_COLOR(const int& icol) {}
void PUTPRIM(const int& code, const int& operand, const float& x, const float& y) {}
void GETPRIM(int& status, int& code, int& operand, float& x, float& y) {}
void WR_ARRAY(const int& unit, const int& n, const int code[], const int val[], const float x[], const float y[]) {}
void RD_ARRAY(const int& unit, const int& n, int code[], int val[], float x[], float y[]) {}
void SET_CLIP(const float& xmin, const float& ymin, const float& xmax, const float& ymax) {}
void CLIP_LS(float& x0, float& y0, float& x1, float& y1, bool& visible) {}
int ICLIP_1(float& a0, float& b0, float& a1, float& b1, const float& edge, const float& sign) {  return {};}
void CLIP_POLY0(const float x[], const float y[], const int& n, const float xc[], const float yc[], const int& nc, float xout[], float yout[], int& nout) {}
void SET_ZOOM(float& xoff, float& yoff, float& xfac, float& yfac, const bool& laspect, const bool& lcursor) {}
