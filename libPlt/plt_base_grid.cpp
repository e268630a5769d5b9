// placeholder: interface only, filled in by the module owner
#include "plt_internal.h"

void NEWCLIP(const float& xmin, const float& xmax, const float& ymin, const float& ymax) {}
void NEWCLIPABS(const float& xmin, const float& xmax, const float& ymin, const float& ymax) {}
void CLRCLIP() {}
void GETCLIP(float& xmin, float& xmax, float& ymin, float& ymax) {}
void GETCLIPABS(float& xmin, float& xmax, float& ymin, float& ymax) {}
float X_ABS2ZM(const float& x) {  return {};}
float Y_ABS2ZM(const float& y) {  return {};}
float X_ZM2ABS(const float& x) {  return {};}
float Y_ZM2ABS(const float& y) {  return {};}
void NEWZOOMABS(const float& xoff, const float& yoff, const float& xfac, const float& yfac) {}
void GETZOOMABS(float& xoff, float& yoff, float& xfac, float& yfac) {}
void CLRZOOM() {}
void PLGRID(const float& x, const float& y, const int& nx, const float xd[], const int& ny, const float yd[], const int& lmask) {}
void PLGRIDABS(const float& x, const float& y, const int& nx, const float xd[], const int& ny, const float yd[], const int& lmask) {}
void GETPEN(int& ipen) {}
void GETPAT(int& ipat) {}
void GETORIGIN(float& x, float& y) {}
void GETFACTORS(float& fx, float& fy) {}
void GETUSERTRANS(float& xorg, float& yorg, float& xfac, float& yfac) {}
void GETLASTXY(float& x, float& y) {}
void GETLASTXYABS(float& x, float& y) {}
void GETCURSORXYABS(float& x, float& y, char& key) {}
void GETCURSORXY(float& x, float& y, char& key) {}
void GETWINSIZE(float& w, float& h) {}
void GETPAGESIZE(float& w, float& h) {}
void GETREVVIDEO(bool& flag) {}
void WINERASE() {}
void DRAWTOSCREEN() {}
void DRAWTOBUFFER() {}
void SHOWBUFFER() {}
