// plt_screen_turn COMMAND [ARG...]: runs the command with the X server's
// turn held for it (screen_turn.h), for scripts whose programs show
// windows on a shared server (tools/make_gallery.sh).  The command inherits
// the locked file, so the turn is its own until it ends.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "screen_turn.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: plt_screen_turn COMMAND [ARG...]\n");
    return 2;
  }
  if (!screen_take_turn_for_commands()) return 1;
  execvp(argv[1], argv + 1);
  std::perror(("plt_screen_turn: " + std::string(argv[1])).c_str());
  return 127;
}
