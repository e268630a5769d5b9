// libFuzzer target: each input is a sequence of public calls (plt_calls.h),
// made as a program of its own would make them: the library starts from
// its program-start state for every input, so that a finding reproduces
// from its file alone.  After the calls the plot is closed, and every
// PostScript, PDF and SVG file written by the input must be well formed
// (ps_check.h, vector_check.h) and every PNG file readable; a fault aborts
// with the file and the record.  The target works in a scratch directory
// of its own on a memory file system where there is one, with console
// input at end of file and the screen out of reach.
//
// With PLT_FUZZ_PROFILE set, the time each input spends in its calls (and
// of those in its replays), in the checks of its files and in their removal
// is summed and told at the end (fuzz/measure_cost.sh runs a corpus so).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#ifdef PLT_WITH_PNG
#include <png.h>
#endif

#include "libPlt.h"
#include "plt_calls.h"
#include "ps_check.h"
#include "vector_check.h"

namespace fs = std::filesystem;

namespace {

bool trace = false;
std::string scratch;

// PLT_FUZZ_PROFILE: seconds spent in each part of the inputs run so far.
struct Profile {
  bool on = false;
  long inputs = 0;
  double calls = 0.0, checks = 0.0, removal = 0.0;
};
Profile profile;
// Processor time, which other programs on a busy machine do not stretch.
struct Clock {
  using time_point = std::clock_t;
  static time_point now() { return std::clock(); }
};
double seconds_since(Clock::time_point t) { return static_cast<double>(std::clock() - t) / CLOCKS_PER_SEC; }

void tell_profile() {
  if (!profile.on || profile.inputs == 0) return;
  const double n = static_cast<double>(profile.inputs), ms = 1000.0;
  std::fprintf(stderr,
               "plt_fuzz profile: %ld inputs, per input %.3f ms: calls %.3f (replays %.3f), checks %.3f, file removal %.3f\n",
               profile.inputs, (profile.calls + profile.checks + profile.removal) * ms / n,
               profile.calls * ms / n, pltfuzz::replay_seconds * ms / n, profile.checks * ms / n,
               profile.removal * ms / n);
}

// The scratch directory goes with the process; one left by a process that
// ended on a finding is kept for a look.
void remove_scratch() {
  std::error_code ec;
  fs::current_path("/", ec);
  fs::remove_all(scratch, ec);
}

void clear_directory() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::current_path(), ec)) fs::remove_all(e.path(), ec);
}

// Every PNG file written must be one that libpng reads back whole.
void check_png(const std::string& path) {
#ifdef PLT_WITH_PNG
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  bool ok = png_image_begin_read_from_file(&im, path.c_str()) != 0;
  if (ok) {
    im.format = PNG_FORMAT_RGB;
    // The pixels go into one buffer kept for every file: fresh memory for
    // each image cost the sanitizer's allocator more than reading it.
    static std::vector<unsigned char> pixels;
    pixels.resize(PNG_IMAGE_SIZE(im));
    ok = png_image_finish_read(&im, nullptr, pixels.data(), 0, nullptr) != 0;
  }
  if (!ok) {
    std::fprintf(stderr, "plt_fuzz: unreadable PNG file %s: %s\n", path.c_str(), im.message);
    std::abort();
  }
#else
  (void)path;
#endif
}

// Files cost nothing to write and read back on a memory file system.
std::string scratch_parent() {
  if (const char* d = std::getenv("PLT_FUZZ_DIR")) return d;
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path().string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::unsetenv("DISPLAY");
  // Saved PNG pages small enough to cost the run little.
  ::setenv("KESTREL_PNG_DPI", "20", 0);
  trace = std::getenv("PLT_FUZZ_TRACE") != nullptr;
  profile.on = std::getenv("PLT_FUZZ_PROFILE") != nullptr;
  pltfuzz::profile_replays = profile.on;
  // One directory per process: in fork mode several run at once.
  scratch = scratch_parent() + "/plt_fuzz." + std::to_string(::getpid());
  std::error_code ec;
  fs::create_directories(scratch, ec);
  if (ec || !fs::is_directory(scratch)) {
    std::fprintf(stderr, "plt_fuzz: cannot make the scratch directory %s\n", scratch.c_str());
    std::abort();
  }
  fs::current_path(scratch);
  clear_directory();
  std::atexit(remove_scratch);
  std::atexit(tell_profile);
  // Dialogues read end of file at once; the console records go nowhere
  // unless a trace is asked for.
  if (!std::freopen("/dev/null", "r", stdin)) std::abort();
  if (!trace && !std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Clock::time_point start = Clock::now();
  pltfuzz::run_calls(data, size, trace);
  PLCLOSE();
  pltfuzz::close_program_units();
  std::fflush(stdout);
  if (profile.on) {
    profile.calls += seconds_since(start);
    start = Clock::now();
  }
  std::error_code ec;
  std::vector<fs::path> files;
  for (const std::string& name : pltfuzz::working_directory_names()) files.push_back(fs::path(scratch) / name);
  for (const fs::path& file : files) {
    if (file.extension() == ".png") check_png(file.string());
    const std::string ending = file.extension().string();
    if (ending == ".pdf" || ending == ".svg" || ending == ".PDF") {
      const std::string fault = ending == ".svg" ? pltfuzz::check_svg_file(file.string())
                                                 : pltfuzz::check_pdf_file(file.string());
      if (!fault.empty()) {
        std::fprintf(stderr, "plt_fuzz: malformed file %s: %s\n", file.c_str(), fault.c_str());
        fs::copy_file(file, fs::current_path().string() + ".fault" + ending, fs::copy_options::overwrite_existing, ec);
        std::abort();
      }
      continue;
    }
    if (file.extension() != ".ps") continue;
    // A file the program opened on a unit that the device never wrote into.
    if (file.filename().string().rfind("unit", 0) == 0 && fs::is_empty(file, ec)) continue;
    const std::string fault = pltfuzz::check_ps_file(file.string());
    if (!fault.empty()) {
      std::fprintf(stderr, "plt_fuzz: malformed PostScript file %s: %s\n", file.c_str(), fault.c_str());
      // Kept beside the scratch directory for a look; the next run clears it.
      fs::copy_file(file, fs::current_path().string() + ".fault.ps", fs::copy_options::overwrite_existing, ec);
      std::abort();
    }
  }
  if (profile.on) {
    profile.checks += seconds_since(start);
    start = Clock::now();
  }
  for (const fs::path& file : files) fs::remove_all(file, ec);
  if (profile.on) {
    profile.removal += seconds_since(start);
    profile.inputs += 1;
  }
  return 0;
}
