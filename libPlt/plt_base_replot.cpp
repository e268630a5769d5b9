// placeholder: interface only, filled in by the module owner
#include "plt_internal.h"

void REPLOT(const int& idev) {}
