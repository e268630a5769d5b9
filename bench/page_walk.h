// A random walk kept on the 11 x 8.5 inch page, the same sequence on every
// call and made on the fly (no copy of it to inflate memory): the store
// benchmark draws it, and the replay tests use it for plots that need the
// log file.  step(x, y, 3) once at the start, then step(x, y, 2) for each
// of the `steps` - 1 further points.
#pragma once

template <typename Step>
void page_walk(int steps, Step step) {
  unsigned state = 12345;
  float x = 5.5f, y = 4.25f;
  step(x, y, 3);
  for (int i = 1; i < steps; ++i) {
    state = state * 1103515245u + 12345u;
    const float dx = static_cast<float>(static_cast<int>((state >> 16) % 21) - 10) * 0.01f;
    state = state * 1103515245u + 12345u;
    const float dy = static_cast<float>(static_cast<int>((state >> 16) % 21) - 10) * 0.01f;
    x = (x + dx < 0.5f || x + dx > 10.5f) ? x - dx : x + dx;
    y = (y + dy < 0.5f || y + dy > 8.0f) ? y - dy : y + dy;
    step(x, y, 2);
  }
}
