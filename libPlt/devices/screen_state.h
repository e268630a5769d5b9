// The screen driver's state of one plot: its records (plot 1's are the
// public PL_XWINR, PL_XWINI, PL_XWINL) and what the driver keeps beside
// them: the plot's own window, the buffers a polyline and a colour name
// are built in (so drawing allocates nothing), and the lines that wait to
// be handed to the window.  Lines go to the window many at a time, as
// runs of connected segments in one GWXLINES, so that the window takes
// its lock once a batch instead of once a segment; anything else the
// driver asks of the window sends them first, so the window draws in the
// order the plot did.
#pragma once

#include "plt_records.h"

struct GwxWindow;

constexpr int MaxScreenLinePoints = 16384;  // points of the lines waiting, across their runs

struct ScreenState {
  PlXwinR& r;
  PlXwinI& i;
  PlXwinL& l;
  GwxWindow* window = nullptr;  // from the open that made it to GW_CLOSE
  // Pixel buffers shared by every polyline, so drawing allocates nothing.
  int polyx[MaxPolyline] = {};
  int polyy[MaxPolyline] = {};
  char colorname[80] = {};
  // Set by a resize that has changed the scale: the plot core then draws
  // the plot again on the screen (the driver draws nothing of the store
  // itself).
  bool replay_after_resize = false;
  // The lines waiting: run k has runs[k] points, taken in order from x, y.
  int x[MaxScreenLinePoints] = {}, y[MaxScreenLinePoints] = {};
  int runs[MaxScreenLinePoints / 2] = {};
  int npoints = 0, nruns = 0;
  // The zoom coordinates the last waiting point was placed from, when it
  // was: a line that starts there continues its run without placing its
  // start again.
  float endx = 0.0f, endy = 0.0f;
  bool end_placed = false;
};
