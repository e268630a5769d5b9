// libFuzzer target: each input is a sequence of public calls (plt_calls.h).
// After the calls the plot is closed, and every PostScript, PDF and SVG file
// written by the input must be well formed (ps_check.h, vector_check.h) and
// every PNG file readable; a fault aborts with the file and the record.  The
// target works in a scratch directory of its own, with console input at end
// of file and the screen out of reach.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef PLT_WITH_PNG
#include <png.h>
#endif

#include <vector>

#include "libPlt.h"
#include "plt_calls.h"
#include "ps_check.h"
#include "vector_check.h"

namespace fs = std::filesystem;

namespace {

bool trace = false;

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
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(im));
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::unsetenv("DISPLAY");
  // Saved PNG pages small enough to cost the run little.
  ::setenv("KESTREL_PNG_DPI", "20", 0);
  trace = std::getenv("PLT_FUZZ_TRACE") != nullptr;
  std::string dir;
  if (const char* d = std::getenv("PLT_FUZZ_DIR")) {
    // One directory per process: in fork mode several run at once.
    dir = std::string(d) + "/" + std::to_string(::getpid());
    fs::create_directories(dir);
  } else {
    char tmpl[] = "/tmp/plt_fuzz_XXXXXX";
    if (!::mkdtemp(tmpl)) {
      std::perror("plt_fuzz: mkdtemp");
      std::abort();
    }
    dir = tmpl;
  }
  fs::current_path(dir);
  clear_directory();
  // Dialogues read end of file at once; the console records go nowhere
  // unless a trace is asked for.
  if (!std::freopen("/dev/null", "r", stdin)) std::abort();
  if (!trace && !std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pltfuzz::run_calls(data, size, trace);
  PLCLOSE();
  pltfuzz::close_program_units();
  std::fflush(stdout);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::current_path(), ec)) {
    if (e.path().extension() == ".png") check_png(e.path().string());
    const std::string ending = e.path().extension().string();
    if (ending == ".pdf" || ending == ".svg" || ending == ".PDF") {
      const std::string fault = ending == ".svg" ? pltfuzz::check_svg_file(e.path().string())
                                                 : pltfuzz::check_pdf_file(e.path().string());
      if (!fault.empty()) {
        std::fprintf(stderr, "plt_fuzz: malformed file %s: %s\n", e.path().c_str(), fault.c_str());
        fs::copy_file(e.path(), fs::current_path().string() + ".fault" + ending, fs::copy_options::overwrite_existing, ec);
        std::abort();
      }
      continue;
    }
    if (e.path().extension() != ".ps") continue;
    // A file the program opened on a unit that the device never wrote into.
    if (e.path().filename().string().rfind("unit", 0) == 0 && fs::is_empty(e.path())) continue;
    const std::string fault = pltfuzz::check_ps_file(e.path().string());
    if (!fault.empty()) {
      std::fprintf(stderr, "plt_fuzz: malformed PostScript file %s: %s\n", e.path().c_str(), fault.c_str());
      // Kept beside the scratch directory for a look; the next run clears it.
      fs::copy_file(e.path(), fs::current_path().string() + ".fault.ps", fs::copy_options::overwrite_existing, ec);
      std::abort();
    }
  }
  clear_directory();
  return 0;
}
