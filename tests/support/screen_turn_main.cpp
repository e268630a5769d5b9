// plt_screen_turn COMMAND [ARG...]: runs the command with the X server's
// turn held for it (screen_turn.h), for scripts whose programs show
// windows on a shared server (tools/make_gallery.sh).  The lock stays with
// the command: it inherits the locked file, and the lock goes when the
// command ends.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "screen_turn.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: plt_screen_turn COMMAND [ARG...]\n");
    return 2;
  }
  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    // Kept open across exec (no close-on-exec), unlike a test's own.
    const int fd = open(screen_turn_file(display).c_str(), O_CREAT | O_RDWR, 0666);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) {
      std::perror(("plt_screen_turn: " + screen_turn_file(display)).c_str());
      return 1;
    }
    setenv("PLT_SCREEN_TURN", display, 1);
  }
  execvp(argv[1], argv + 1);
  std::perror(("plt_screen_turn: " + std::string(argv[1])).c_str());
  return 127;
}
