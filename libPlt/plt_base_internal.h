// The plot core's plot-level steps (plt_base): device flags, the state every
// plot starts from, the page and window extent, and the coordinate
// transforms every point passes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "libPlt.h"

// The device flags that follow from a device code.
void set_device_flags(int idev);
// What every plot and every replay starts from: pen 1, solid pattern and
// colour 1 forced onto the devices, the identity user transform, the pen
// at the origin and the clip window the whole page.
void reset_drawing_state();
// True between PLCLOSE and the next PLOPEN.
bool plot_is_closed();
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
inline float x_usr2abs(float x) { return PL_PLOTR.xfac * x + PL_PLOTR.xorg; }
inline float y_usr2abs(float y) { return PL_PLOTR.yfac * y + PL_PLOTR.yorg; }
inline float x_abs2usr(float x) { return (x - PL_PLOTR.xorg) / PL_PLOTR.xfac; }
inline float y_abs2usr(float y) { return (y - PL_PLOTR.yorg) / PL_PLOTR.yfac; }
// Absolute to zoom: zoom = (offset + absolute) * zoom factor.
inline float x_abs2zm(float x) { return (PL_PLOTR.xzoff + x) * PL_PLOTR.xzfac; }
inline float y_abs2zm(float y) { return (PL_PLOTR.yzoff + y) * PL_PLOTR.yzfac; }

// The page from the sign of the screen fraction: 11 x 8.5 landscape for 0
// or more, 8.5 x 11 portrait below; the window's extent starts as the
// page (plt_base.cpp).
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
void reset_library();                 // plt_base_reset.cpp: all of the below
void reset_plot_core();               // plt_base
void reset_pointer();                 // plt_base_window
void reset_store();                   // set_subs_store
void reset_postscript();              // ps_subs
void reset_screen_driver();           // gw_subs
void reset_colors();                  // plt_color
void reset_legacy();                  // plt_old
void reset_legacy_symbols();          // plt_old_symbol
void reset_units();                   // console_units
