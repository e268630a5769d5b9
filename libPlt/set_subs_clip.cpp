// placeholder: interface only, filled in by the module owner
#include "plt_internal.h"

// Clipping calls that do nothing: the clip window, the segment ends, visible and nout keep their
// earlier values, and ICLIP_1 returns 0.
void SET_CLIP(const float& xmin, const float& ymin, const float& xmax, const float& ymax) {}
void CLIP_LS(float& x0, float& y0, float& x1, float& y1, bool& visible) {}
int ICLIP_1(float& a0, float& b0, float& a1, float& b1, const float& edge, const float& sign) {  return {};}
void CLIP_POLY0(const float x[], const float y[], const int& n, const float xc[], const float yc[], const int& nc, float xout[], float yout[], int& nout) {}
