// The graph's state of one plot: whether its axes are logarithmic, and the
// user transform it set, so that PLDATA takes the logarithms only while
// that transform is still the program's.
#pragma once

struct GraphState {
  bool drawn = false;
  bool logx = false, logy = false;
  float xorg = 0.0f, yorg = 0.0f, xfac = 1.0f, yfac = 1.0f;
};
