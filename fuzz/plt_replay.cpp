// Runs fuzz inputs the way the fuzz target does, one after another in this
// process: each input's calls from the library's program-start state, then
// PLCLOSE and the program's own units closed.  Each input works in a
// directory of its own under <out directory>, named after the input's
// file, and its console goes to console.txt there, so that what one input
// leaves can be compared with what it leaves run alone (fuzz/check_alone.sh).
// Usage: plt_replay <out directory> <input file>...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "libPlt.h"
#include "plt_calls.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: plt_replay <out directory> <input file>...\n");
    return 2;
  }
  ::unsetenv("DISPLAY");
  // PNG pages as small as the fuzz target makes them.
  ::setenv("KESTREL_PNG_DPI", "20", 0);
  if (!std::freopen("/dev/null", "r", stdin)) return 2;
  const fs::path out = fs::absolute(argv[1]);
  for (int k = 2; k < argc; ++k) {
    const fs::path input = fs::absolute(argv[k]);
    std::ifstream in(input, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
      std::fprintf(stderr, "plt_replay: cannot read %s\n", input.c_str());
      return 2;
    }
    const fs::path dir = out / (input.parent_path().filename().string() + "_" + input.filename().string());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    std::fflush(stdout);
    if (!std::freopen("console.txt", "w", stdout)) return 2;
    pltfuzz::run_calls(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), false);
    PLCLOSE();
    pltfuzz::close_program_units();
    std::fflush(stdout);
  }
  return 0;
}
