// A libPlt built without the browser layer (no Boost, or no PNG output):
// KESTREL_WEB is answered with one message and the platform's window.
#include <cstdlib>

#include "console/console.h"
#include "window/platform_shared.h"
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

// Never chosen: the choice above is always the platform's window.
const GwxOps GWX_WEB = {.name = "browser"};
std::string gwxWebAddress() { return ""; }
int gwxWebTabs() { return 0; }
