// placeholder: interface only, filled in by the module owner
#include "plt_internal.h"

void USETZOOM(const bool& laspect, const bool& lcursor) {}
void SET_ZOOM(float& xoff, float& yoff, float& xfac, float& yfac, const bool& laspect, const bool& lcursor) {}
