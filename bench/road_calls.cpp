// The road's own cost, counted in instructions rather than timed: a
// million PLOTABS calls (one pen-up in fifty) with no device and with
// PostScript, run under callgrind by bench/road_cost.sh for two copies of
// the tree.  An instruction count does not move with the machine's load,
// so a change of one per cent shows where a timing would drown in noise.
//
//   road_calls none|postscript
#include <cstdio>
#include <cstring>

#include "libPlt.h"

int main(int argc, char** argv) {
  const bool postscript = argc > 1 && std::strcmp(argv[1], "postscript") == 0;
  PLINITIALIZE();
  PLOPEN(0.0f, 0, postscript ? 2 : 0);
  for (int i = 0; i < 1000000; ++i) {
    const float x = 1.0f + static_cast<float>(i % 997) * 0.009f;
    const float y = 1.0f + static_cast<float>(i % 613) * 0.01f;
    PLOTABS(x, y, i % 50 == 0 ? 3 : 2);
  }
  PLCLOSE();
  return 0;
}
