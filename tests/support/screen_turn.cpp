#include "screen_turn.h"

#include <cstdlib>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

std::string screen_turn_file(const std::string& display) {
  return "/tmp/plt_screen_tests" + display + ".lock";
}

void screen_take_turn() {
#ifndef _WIN32
  static int fd = -1;
  if (fd >= 0) return;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return;
  const char* held = std::getenv("PLT_SCREEN_TURN");
  if (held && std::string(held) == display) return;
  // Close-on-exec: a program the test starts must not keep the turn after
  // the test has ended.
  fd = open(screen_turn_file(display).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0) flock(fd, LOCK_EX);
#endif
}
