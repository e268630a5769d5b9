// The colour table's state of one plot: its records (plot 1's are the
// public PL_COLORI, PL_COLORC).
#pragma once

#include "plt_records.h"

struct ColourState {
  PlColorI& i;
  PlColorC& c;
  // COLORMAPDEFAULT has run: the spectrum and count are kept from then on.
  bool default_map_made = false;
};
