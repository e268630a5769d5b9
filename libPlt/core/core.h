// The plot core's plot-level steps (core/plot.cpp): device flags, the state every
// plot starts from, the page and window extent, and the coordinate
// transforms every point passes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/plot_object.h"
#include "libPlt.h"

// A marker stamped at many points: the outline it fills (empty when it
// is not filled) and its strokes, segment by segment, in inches from its
// centre (absolute inches when recorded, zoom inches on the devices).
struct PlStamp {
  std::vector<float> fill_x, fill_y;
  std::vector<float> x0, y0, x1, y1;
};
// What a PrimStampShape primitive holds: a corner of the outline to fill,
// or the start or the end of a stroke.
enum StampPoint { StampFill = 1, StampFrom = 2, StampTo = 3 };
// The marker stamped with its centre at each of n points, absolute
// inches: recorded (its shape once, then each centre) and drawn whole
// where the centre lies inside the clip window (edges included), in the
// current pen and colour.
void STAMPABS(const PlStamp& stamp, const float x[], const float y[], int n);

// What every plot and every replay starts from: pen 1, solid pattern and
// colour 1 forced onto the devices, the identity user transform, the pen
// at the origin and the clip window the whole page.
void reset_drawing_state();
// True before the first PLOPEN and between PLCLOSE and the next PLOPEN.
bool plot_is_closed();

// The outcome PLSTATUS gives, the plot's (CoreState, core/core_state.h).
inline CallOutcome& call_outcome() { return core_state().outcome; }
// The two console records of a pen function code that PLOTABS or PLOT_1
// cannot take: `text` and the code, then `at` and the point.
[[gnu::cold]] void report_function_code(std::string_view text, std::string_view at, int ifunc, float x,
                                        float y);
// The window given a pixel size, and the plot drawn again on the screen at
// the new scale.
void SET_WINSIZE(const int& nx, const int& ny);
// ---- Coordinate transforms -------------------------------------------------------------
// The one definition of each transform; the public calls (XUSR2ABS,
// X_ABS2ZM, ...) and the drawing road use these.  Inline: every point of
// every line passes them.
// User to absolute: absolute = factor * user + origin, and back.
inline float x_usr2abs(float x) { return plotr().xfac * x + plotr().xorg; }
inline float y_usr2abs(float y) { return plotr().yfac * y + plotr().yorg; }
inline float x_abs2usr(float x) { return (x - plotr().xorg) / plotr().xfac; }
inline float y_abs2usr(float y) { return (y - plotr().yorg) / plotr().yfac; }
// Absolute to zoom: zoom = (offset + absolute) * zoom factor.
inline float x_abs2zm(float x) { return (plotr().xzoff + x) * plotr().xzfac; }
inline float y_abs2zm(float y) { return (plotr().yzoff + y) * plotr().yzfac; }

// The page from the sign of the screen fraction: 11 x 8.5 landscape for 0
// or more, 8.5 x 11 portrait below; the window's extent starts as the
// page (core/plot.cpp).  PLOPEN sets it; GW_SETUP, called by name, too.
void set_page(float scrnfrac);
// The screen window's extent in absolute units, as the screen driver
// measures it.
void set_window_extent(float w, float h);

// ---- Program-start state ------------------------------------------------------------
// Every record and every module's private state as the program found them,
// for a caller that makes many programs' worth of plots in one process,
// each as if it were the first (the fuzz target, where each input must
// behave as it does alone).  Every unit is closed, keeping its file; no
// window may be open.  Each module resets what it owns.
void reset_library();                 // core/reset.cpp: all of the below
void reset_plots();                   // core/plot_object.cpp: only plot 1, in hand
void reset_plot_core();               // core/plot.cpp
void reset_pointer();                 // core/window_calls.cpp
void reset_store();                   // store/store.cpp
void reset_devices();                 // devices/device_table.cpp
void reset_postscript();              // devices/postscript.cpp
void reset_screen_driver();           // devices/screen.cpp
void reset_colors();                  // colour/colour_table.cpp
void reset_legacy();                  // legacy/pen_plotter.cpp
void reset_legacy_symbols();          // legacy/symbols.cpp
void reset_units();                   // console/records_and_units.cpp
