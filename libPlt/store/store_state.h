// The primitive store's state of one plot: its records and the positions
// kept beside them.
#pragma once

#include "plt_records.h"

struct StoreState {
  PlPrimI& i;  // plot 1: PL_PRIMI
  PlPrimR& r;  // plot 1: PL_PRIMR
  PlPrimL& l;  // plot 1: PL_PRIML
  int nmem = 0;          // primitives in the in-memory block (writer side)
  int iread = 0;         // position of the replay within the block it reads
  bool lsealed = false;  // a log-file write failed: the store stops at nlogged
  bool lcut = false;     // the last replay delivered less than the plot recorded
};
