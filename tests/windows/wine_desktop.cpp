// Holds Wine's desktop open while the Windows test suite runs.  The first
// program of a Wine session that makes a window starts the desktop process,
// which inherits that program's standard streams and outlives it by a
// second or so; a test whose output is read through a pipe would wait for
// it each time.  Started first, with its streams elsewhere, this program
// keeps one desktop for all of them.  It says "ready" once the desktop is
// there, and ends when its standard input ends.
#include <windows.h>

#include <cstdio>

int main() {
  CreateWindowExA(0, "STATIC", "plt desktop keeper", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                  GetModuleHandleA(nullptr), nullptr);
  std::puts("ready");
  std::fflush(stdout);
  char c;
  DWORD n = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &n, nullptr) && n > 0) {
  }
  return 0;
}
