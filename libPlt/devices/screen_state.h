// The screen driver's state of one plot: its records (plot 1's are the
// public PL_XWINR, PL_XWINI, PL_XWINL) and what the driver keeps beside them.
#pragma once

#include "plt_records.h"

struct ScreenState {
  PlXwinR& r;
  PlXwinI& i;
  PlXwinL& l;
  // Pixel buffers shared by every polyline, so drawing allocates nothing.
  int polyx[MaxPolyline] = {};
  int polyy[MaxPolyline] = {};
  char colorname[80] = {};
  // Set by a resize that has changed the scale: the plot core then draws
  // the plot again on the screen (the driver draws nothing of the store
  // itself).
  bool replay_after_resize = false;
};
