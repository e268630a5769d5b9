// placeholder: interface only, filled in by the module owner
#include "plt_internal.h"

PlPlotR PL_PLOTR;
PlPlotI PL_PLOTI;

void PLINITIALIZE() {}
void PLOPEN(const float& scrnfrac, const int& lunps, const int& idev) {}
void PLEND() {}
void PLFLUSH() {}
void PLCLOSE() {}
void PLOT(const float& x, const float& y, const int& ifunc) {}
void PLOTABS(const float& x, const float& y, const int& ifunc) {}
void POLYLINE(const float x[], const float y[], const int& n, const int& ifill) {}
void POLYLINEABS(const float x[], const float y[], const int& n, const int& ifill) {}
void NEWORIGIN(const float& x, const float& y) {}
void NEWFACTOR(const float& f) {}
void NEWFACTORS(const float& fx, const float& fy) {}
void NEWUSERTRANS(const float& xorg, const float& yorg, const float& xfac, const float& yfac) {}
float XUSR2ABS(const float& x) {  return {};}
float YUSR2ABS(const float& y) {  return {};}
float XABS2USR(const float& x) {  return {};}
float YABS2USR(const float& y) {  return {};}
void NEWPEN(const int& ipen) {}
void NEWPAT(const int& ipat) {}
