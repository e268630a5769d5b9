#include "screen_turn.h"

#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace {

#ifndef _WIN32
// Waits for the lock of the server `display` names: the open, locked file,
// or -1.
int lock_turn_file(const std::string& display, int open_flags) {
  const std::string path = "/tmp/plt_screen_tests" + display + ".lock";
  const int fd = open(path.c_str(), O_CREAT | O_RDWR | open_flags, 0666);
  if (fd >= 0 && flock(fd, LOCK_EX) == 0) return fd;
  std::perror(("screen turn: " + path).c_str());
  if (fd >= 0) close(fd);
  return -1;
}
#endif

}  // namespace

void screen_take_turn() {
#ifndef _WIN32
  static int fd = -1;
  if (fd >= 0) return;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return;
  const char* held = std::getenv("PLT_SCREEN_TURN");
  if (held && std::string(held) == display) return;
  // Close-on-exec: a demo the test starts must not keep the turn after the
  // test has ended.
  fd = lock_turn_file(display, O_CLOEXEC);
#endif
}

bool screen_take_turn_for_commands() {
#ifndef _WIN32
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return true;
  if (lock_turn_file(display, 0) < 0) return false;
  setenv("PLT_SCREEN_TURN", display, 1);
#endif
  return true;
}
