// placeholder: interface only, filled in by the module owner
#include "plt_internal.h"

PlPrimI PL_PRIMI;
PlPrimR PL_PRIMR;
PlPrimL PL_PRIML;
void PUTPRIM(const int& code, const int& operand, const float& x, const float& y) {}
void GETPRIM(int& status, int& code, int& operand, float& x, float& y) {}
void WR_ARRAY(const int& unit, const int& n, const int code[], const int val[], const float x[], const float y[]) {}
void RD_ARRAY(const int& unit, const int& n, int code[], int val[], float x[], float y[]) {}
