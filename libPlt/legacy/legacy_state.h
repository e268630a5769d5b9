// The legacy interface's state of one plot: its colour map (plot 1's is the
// public PLT10_OLD), what its plot start keeps, and the text state SYMBOL
// keeps from call to call.
#pragma once

#include "plt_records.h"

// Kept from call to call: continuation and "height 0" rely on it
// (legacy/symbols.cpp).
struct LegacySymbolState {
  float angle = 0.0f, sina = 0.0f, cosa = 1.0f;
  float unit = 0.0f;
  float cx[14] = {}, sx[14] = {};
  int shift = 0;               // Subscript
  float xn = 0.0f, yn = 0.0f;  // next character origin
  float xl = 0.0f, yl = 0.0f;  // start of the current line
};

struct LegacyState {
  Plt10Old& old;
  bool plots_run = false;
  bool setcol_run = false;
  LegacySymbolState symbols{};
};
