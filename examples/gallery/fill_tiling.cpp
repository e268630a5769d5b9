// Fills that meet: on the left a square of 4 x 4 tiles, each filled as two
// triangles of one colour; on the right a colour map of 24 x 16 cells, each
// cell two triangles coloured by the value of a function at their centres,
// on a ramp of 16 colours from blue to red.  Where fills of one colour meet
// the square is solid; where colours meet they mix with no paper between.
#include <algorithm>
#include <cmath>

#include "libPlt.h"

namespace {

void triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
  const float x[] = {x1, x2, x3}, y[] = {y1, y2, y3};
  POLYLINEABS(x, y, 3, 1);
}

// Both triangles of the cell with lower-left corner (x, y) and side s,
// split along the diagonal from lower left to upper right.
void cell(float x, float y, float s, void (*colour)(float x, float y)) {
  colour(x + 0.67f * s, y + 0.33f * s);
  triangle(x, y, x + s, y, x + s, y + s);
  colour(x + 0.33f * s, y + 0.67f * s);
  triangle(x, y, x + s, y + s, x, y + s);
}

// One of 16 steps from blue (low) to red (high) for a value in -1 .. 1.
void ramp(float v) {
  const int step = std::clamp(static_cast<int>((v + 1.0f) * 8.0f), 0, 15);
  NEWCOLORRGB(17 * step, 40 + 10 * std::min(step, 15 - step), 255 - 17 * step);
}

}  // namespace

int main() {
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);  // no device: the files KESTREL_OUTPUT names

  constexpr float Side = 0.7f;  // 4 tiles of 0.7 inch from (0.6, 1.9)
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      cell(0.6f + Side * i, 1.9f + Side * j, Side, [](float, float) { NEWCOLOR(8); });

  constexpr float Cell = 0.25f;  // 24 x 16 cells of a quarter inch from (4.2, 1.9)
  for (int i = 0; i < 24; ++i)
    for (int j = 0; j < 16; ++j)
      cell(4.2f + Cell * i, 1.9f + Cell * j, Cell, [](float x, float y) {
        ramp(std::sin(1.3f * (x - 4.2f)) * std::cos(1.1f * (y - 1.9f)));
      });

  NEWCOLOR(1);
  PLCHARABS(0.6f, 1.4f, 0.14f, "ONE COLOUR", 0.0f, 10);
  PLCHARABS(4.2f, 1.4f, 0.14f, "16 COLOURS", 0.0f, 10);
  PLCHARABS(0.6f, 6.6f, 0.24f, "FILLS THAT MEET", 0.0f, 15);
  PLCLOSE();
}
