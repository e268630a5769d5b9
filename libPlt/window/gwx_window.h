// The window layer's interface: plot windows, each served by a window
// thread of its own, with an input event queue, an off-screen surface of
// the screen's size with its pen, and its screen colours.  The screen
// driver (devices/screen.cpp) calls the GWX... operations; tests and
// benchmarks use the inspection helpers at the end.
//
// Every window is a record of its own, a GwxWindow, made by GWXOPEN and
// freed by GWXCLOSE; every operation but the colour names, the dash runs
// and the background choice (which are the process's) takes the window it
// acts on, so several windows can be open at once and each drawn from a
// thread of its own.  The kind of window is chosen once, when GWXOPEN makes
// the record, and the record keeps it: the browser when KESTREL_WEB is set
// (window/web.cpp), otherwise the platform's: over Xlib (window/x11.cpp)
// with exact pixels, or antialiased when KESTREL_SMOOTH is 1, and over
// Win32 (window/win32.cpp).  Each kind is one table of operations
// (window/platform_shared.h), and window/window_table.cpp hands every
// operation to the window's table.  Written once for every kind: the event
// queue and the cursor wait (window/event_queue.cpp), the colour table,
// dash runs, colour names and the background choice
// (window/platform_shared.cpp), and the colour-name table
// (window/colour_names_generated.cpp, generated).
//
// A window's operations run in the thread that draws it (one thread at a
// time); its window thread is the layer's own business.  Positions and
// sizes are pixels of the drawing area, origin at the top left, y down.
// Colours cross the interface as 0xRRGGBB or as separate 0..255 parts.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// A window of the window system, as a number (an X window id, an HWND).
using GwxHandle = std::uintptr_t;

// One plot window's record (its kind, its window thread, event queue,
// surface, pen and colours); only the window layer sees inside.
struct GwxWindow;

// ---- Window, thread and events ------------------------------------------------
// Makes the record of a new window, of the kind the environment asks for,
// connects it to the window system and returns the screen size and the
// colour depth reported to the driver (always 8).  Reads the background
// choice (GWXREVFLAG).  No window is shown before GWXWINOPEN.  A window
// system that cannot be reached is told once in the program ("Kestrel.gwxopen:
// cannot open display "..."; no plot window"), and the window goes on as
// after a lost connection (GWXGONE), with a screen of 1024 x 768 reported.
// Never nullptr.
GwxWindow* GWXOPEN(int& w, int& h, int& depth);
// Starts the window thread, which creates a window with its outer top-left
// corner at (x, y) and a drawing area of w x h, and returns once the window
// is ready to be drawn into.  Empties the colour table.  Does nothing while
// a window is open, or once the window system is gone.  A window or surface
// that cannot be created is told once ("Error: NULL window handle." /
// "Error: NULL window DC.") and no window is tried again.
void GWXWINOPEN(GwxWindow* win, const int& x, const int& y, const int& w, const int& h);
// The window's outer top-left corner on the screen and its drawing-area
// size; arguments are left unchanged when no window is there.
void GWXSTATUS(GwxWindow* win, int& x, int& y, int& w, int& h);
// Gives the drawing area a new size, keeping the position.  GWXSTATUS shows
// what the window system granted.
void GWXRESIZE(GwxWindow* win, const int& w, const int& h);
// Ends the window and its thread, returns when both are gone, and frees
// the record (win is not used again).  A GWXCURS waiting in another thread
// returns as for a close before the record goes.
void GWXCLOSE(GwxWindow* win);
// Kept for the interface; the layer releases everything at GWXCLOSE.
void GWXDESTROY(GwxWindow* win);
void GWXRESET(GwxWindow* win);
// 1 when the open window has gone without GWXCLOSE: destroyed by another
// program, or its connection to the window system lost.  0 otherwise (no
// window open included).  A lost connection is reported once by the layer
// ("Kestrel.gwxioerror: connection to display "%s" lost; plot window
// closed"), and the program goes on: GWXCURS returns as for a close, drawing
// changes nothing that can be seen, and after GWXCLOSE a new GWXOPEN and
// GWXWINOPEN open a new window (or, once the window system itself is gone,
// quietly nothing).
int GWXGONE(GwxWindow* win);

// Input events: type 2 key (state: character, 283 close request, 377 menu
// key), 4 button press, 5 button release (state: button 1, 2, 3), 12 expose
// (x, y: drawing-area size, state 1).
// 1 if any event is queued (not a count).
int GWXNUMEVENTS(GwxWindow* win);
// Takes the first event; on an empty queue writes "Warning: No Events to
// remove!" and leaves the arguments unchanged.
void GWXEVENT(GwxWindow* win, int& type, int& x, int& y, int& state);
// Takes the first event of the type: 0, or -1 (arguments unchanged).
int GWXGETEVENT(GwxWindow* win, const int& type, int& x, int& y, int& state);
// Drops what is queued, then waits for the next key or button press in
// this window and returns its position and state.  Returns (0, 0, 283) at once when no
// window is open, and as soon as the window closes or goes.
void GWXCURS(GwxWindow* win, int& x, int& y, int& state);
// The pointer's drawing-area position and the modifier and button mask now:
// Shift 1, Control 4, Alt 8, buttons 256, 512, 1024 (left and right together
// read 512).  Unchanged when no window is open.
void GWXCURS2(GwxWindow* win, int& x, int& y, int& state);
// The top-level window under the pointer (0 for none) and the pointer
// relative to its outer top-left corner, asked through win's connection.
GwxHandle GWXCURRENTPOINTER(GwxWindow* win, int& x, int& y);
// Brings `to` forward with the keyboard and moves the pointer to (x, y)
// relative to its outer top-left corner.
void GWXSETPOINTER(GwxWindow* win, GwxHandle to, const int& x, const int& y);

// ---- Drawing into the off-screen surface ------------------------------------------
// Nothing is drawn while no window is open.  What is drawn shows at
// GWXFLUSH or when the window system asks for a repaint.
void GWXLINE(GwxWindow* win, const int& x1, const int& y1, const int& x2, const int& y2);
// Runs of connected segments in one call: run k is runs[k] points (x, y
// taken in order across the runs), its runs[k] - 1 segments each drawn as
// GWXLINE draws it, so that the pixels are the same.  The screen driver
// hands its lines to the window this way, many at a time.
void GWXLINES(GwxWindow* win, const int x[], const int y[], const int runs[], const int& nruns);
// More than 1000 points: "Kestrel.gwxlinez: Too many points in polyline".
void GWXLINEZ(GwxWindow* win, const int x[], const int y[], const int& n);
// Filled even-odd in the drawing colour and outlined with the pen; closed
// with the first point when the last differs.  1000 points or more:
// "Kestrel.gwxpoly: Too many points in polyline".
void GWXPOLY(GwxWindow* win, const int x[], const int y[], const int& n);
// Ellipse outline of 180 chords; the last two arguments are not used.
void GWXARC(GwxWindow* win, const int& x, const int& y, const int& rx, const int& ry, const int& a1,
            const int& a2);
// n characters of text, transparent, on the baseline at (x, y).
void GWXSTRING(GwxWindow* win, const int& x, const int& y, std::string_view text, const int& n);
// Erases the recorded drawing area of the surface to the background.
void GWXCLEAR(GwxWindow* win);
// Copies the surface into the window and waits until it is shown.
void GWXFLUSH(GwxWindow* win);
// Buffer switches: drawing always goes to the surface, so they do nothing.
void GWXDISPLAYBUFFER(GwxWindow* win);
void GWXDRAWTOBUFFER(GwxWindow* win);
void GWXDRAWTOWINDOW(GwxWindow* win);
// Pen width in pixels (0 the thinnest line).
void GWXPEN(GwxWindow* win, const int& w);
// Dash pattern: -1 solid, 0 solid in the background colour, anything else
// thin and dotted.
void GWXDASH(GwxWindow* win, const int& p);
// The on/off runs of the low 16 bits of a pattern, read cyclically from its
// lowest set bit; n is never 0.
void MSKBITS(const int& p, int runs[16], int& n);

// ---- Screen colours ----------------------------------------------------------------
// Each window has its own table of colours.  Handles are small integers
// from 1, valid in their window until freed.
// Finds or adds the colour (parts taken mod 256); -1 when the table of 256
// is full ("Kestrel.gwxallocrgbcolor: can't allocate color.").
void GWXALLOCRGBCOLOR(GwxWindow* win, const int& r, const int& g, const int& b, int& handle);
// "Kestrel.gwxfreecolor: color index %d out of range" for an unknown handle.
void GWXFREECOLOR(GwxWindow* win, const int& handle);
// The drawing colour (pen and fill) and the background colour (erase and
// pattern 0).  Unknown handle: "Kestrel.gwxsetcolor: color index %d out of
// range" / "Kestrel.gwxsetbgcolor: ...".
void GWXSETCOLOR(GwxWindow* win, const int& handle);
void GWXSETBGCOLOR(GwxWindow* win, const int& handle);
// The process's colour names: a name of n characters to its parts, -1 each when not found (with a
// message); names over 31 characters are truncated with a message.
void GWXCOLORNAME2RGB(int& r, int& g, int& b, const int& n, const char name[]);
// KESTREL_BACKGROUND: 0 for "white" in any case, else 1 (reverse video).
void GWXREVFLAG(int& flag);
// Searches the colour-name database, ignoring case: 1 and the value, or 0.
int gwxlookupcolor(const char* name, int& value);

// The built-in colour-name database (window/colour_names_generated.cpp, generated by
// tools/colornames/make_colornames.py), shared by every window layer.
struct GwxColorName {
  const char* name;  // lower case
  int rgb;           // 0xRRGGBB
};
extern const GwxColorName gwxColorNames[];
extern const int gwxNumColorNames;

// ---- Inspection, for tests and benchmarks ---------------------------------------------
// Each also takes nullptr, no window: nothing to see, as when none is open.
// The window system's window of the record (0 while none is open).
GwxHandle gwxWindowId(GwxWindow* win);
// The kind of window the record is ("x11", "x11 smooth", "win32", "browser").
const char* gwxKind(GwxWindow* win);
// Pixels (0xRRGGBB) of a rectangle of the surface or of the window, read
// back after everything drawn so far has been carried out.
std::vector<unsigned long> gwxReadPixels(GwxWindow* win, bool window, int x, int y, int w, int h);
// Waits until the window system has carried out everything drawn so far.
void gwxSync(GwxWindow* win);
// Waits, at most millis, until the window thread has handled every event
// the window system had for it when the call began, and what handling them
// asked of the window system (a repaint) is done.  Input that another
// program made and saw carried out before the call is among those events.
// True at once when no window is open; false if the bound passed first.
bool gwxSettle(GwxWindow* win, int millis);
// Entries of the colour table in use, and the current pen state.
int gwxColorCount(GwxWindow* win);
void gwxPenState(GwxWindow* win, int& width, int& pattern, int& ndash);
// The colours currently used by the pen, the fill and the erase (0xRRGGBB).
void gwxColors(GwxWindow* win, int& pen, int& fill, int& background);
