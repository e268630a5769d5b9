// A libPlt built without the browser layer (no Boost, or no PNG output):
// KESTREL_WEB is answered with one message and the platform's window.
#include <cstdlib>

#include "console/console.h"
#include "window/web.h"

bool gwx_web_chosen() {
  static const bool told = [] {
    if (std::getenv("KESTREL_WEB"))
      console_window_message("Kestrel.gwxopen: KESTREL_WEB is set, but this libPlt has no plot window in a "
                             "browser; the window system's window is used");
    return true;
  }();
  (void)told;
  return false;
}

// Never called: the choice above is always the platform's window.
void web_GWXOPEN(int&, int&, int&) {}
void web_GWXWINOPEN(const int&, const int&, const int&, const int&) {}
void web_GWXSTATUS(int&, int&, int&, int&) {}
void web_GWXRESIZE(const int&, const int&) {}
void web_GWXCLOSE() {}
int web_GWXGONE() { return 0; }
void web_GWXCURS(int&, int&, int&) {}
void web_GWXCURS2(int&, int&, int&) {}
void web_GWXLINE(const int&, const int&, const int&, const int&) {}
void web_GWXLINEZ(const int[], const int[], const int&) {}
void web_GWXPOLY(const int[], const int[], const int&) {}
void web_GWXARC(const int&, const int&, const int&, const int&) {}
void web_GWXCLEAR() {}
void web_GWXFLUSH() {}
void web_GWXPEN(const int&) {}
void web_GWXDASH(const int&) {}
void web_GWXALLOCRGBCOLOR(const int&, const int&, const int&, int& handle) { handle = -1; }
void web_GWXFREECOLOR(const int&) {}
void web_GWXSETCOLOR(const int&) {}
void web_GWXSETBGCOLOR(const int&) {}
GwxHandle web_gwxWindowId() { return 0; }
std::vector<unsigned long> web_gwxReadPixels(int, int, int, int) { return {}; }
void web_gwxSync() {}
bool web_gwxSettle(int) { return true; }
void web_gwxPenState(int&, int&, int&) {}
void web_gwxColors(int&, int&, int&) {}
std::string gwxWebAddress() { return ""; }
int gwxWebTabs() { return 0; }
