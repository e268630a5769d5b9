// gallery_click FX FY: one click of the first pointer button in the plot
// window ("PltLib") on the display that DISPLAY names, at the fractions FX,
// FY of its width and height from its top-left corner, sent through XTest
// as a user's click would be.  tools/make_gallery.sh answers demo_colormap
// with it.  Exit status 1 when there is no display or no plot window.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <string>

namespace {

Window find_named(Display* d, Window w, const char* name) {
  char* title = nullptr;
  if (XFetchName(d, w, &title) && title) {
    const bool match = std::string(title) == name;
    XFree(title);
    if (match) return w;
  }
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = find_named(d, kids[i], name);
    if (kids) XFree(kids);
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  const Window w = find_named(d, DefaultRootWindow(d), "PltLib");
  if (!w) return 1;
  XWindowAttributes a;
  XGetWindowAttributes(d, w, &a);
  const int x = static_cast<int>(std::atof(argv[1]) * (a.width - 1));
  const int y = static_cast<int>(std::atof(argv[2]) * (a.height - 1));
  int rx, ry;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
  XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
