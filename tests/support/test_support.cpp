#include "test_support.h"

#include <gtest/gtest.h>

#include "libPlt.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::string enter_scratch_dir(const std::string& name) {
  // ctest runs each test case in a process of its own, several at a time:
  // the running case's name keeps two cases that ask for the same name
  // out of each other's directory.
  std::string unique = name;
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
    unique += std::string("@") + info->test_suite_name() + "." + info->name();
  for (char& c : unique)
    if (c == '/') c = '_';
  fs::path dir = fs::path(PLT_BINARY_DIR) / "scratch" / unique;
  // A death test's child started afresh (as on Windows) runs the fixture
  // again: it works in the directory its parent made and is judged from.
  // (Out of it first: Windows removes no directory that is in use.)
  if (!::testing::internal::InDeathTestChild()) {
    fs::create_directories(dir.parent_path());
    fs::current_path(dir.parent_path());
    fs::remove_all(dir);
  }
  fs::create_directories(dir);
  fs::current_path(dir);
  return dir.string();
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string read_file(const std::string& path) {
  std::string text = read_bytes(path);
#ifdef _WIN32
  std::string lf;
  lf.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
  text.swap(lf);
#endif
  return text;
}

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void feed_stdin(const std::string& text) {
  std::string path = (fs::temp_directory_path() / ("plt_stdin_" + std::to_string(process_id()))).string();
  { std::ofstream(path, std::ios::binary) << text; }
  if (!std::freopen(path.c_str(), "r", stdin)) std::perror("feed_stdin");
}

std::string source_path(const std::string& relative) {
  return (fs::path(PLT_SOURCE_DIR) / relative).string();
}

std::ostream& operator<<(std::ostream& os, const Prim& p) {
  return os << "{" << p.code << "," << p.operand << "," << p.x << "," << p.y << "}";
}

std::vector<Prim> recorded_primitives(int from) {
  std::vector<Prim> prims;
  for (int i = from; i < PL_PRIMI.nprim && i < MaxPrim; ++i)
    prims.push_back({PL_PRIMI.primcode[i], PL_PRIMI.primval[i], PL_PRIMR.primx[i], PL_PRIMR.primy[i]});
  return prims;
}

void fresh_default_colors() {
  PL_COLORI = {};
  PL_COLORC = {};
  PL_XWINL = {};
  PL_PLOTI.icol = 1;
  PL_PRIMI.nprim = 0;
  COLORMAPDEFAULT();
}

#ifdef _WIN32
// Windows keeps the name of an open file: the log file's unique name.
std::string private_file_in(const std::string& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().rfind("kestrel_logfile.", 0) == 0) return e.path().string();
  return "";
}
#else
// An open file whose name is gone shows, in /proc/self/fd, as its old path
// (or the directory and a number, for a file made without a name) followed
// by " (deleted)".
std::string private_file_in(const std::string& dir) {
  const std::string parent = fs::weakly_canonical(dir).string() + "/";
  const std::string gone = " (deleted)";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code lec;
    const std::string target = fs::read_symlink(e.path(), lec).string();
    if (lec || target.size() <= parent.size() + gone.size()) continue;
    if (target.compare(0, parent.size(), parent) != 0) continue;
    if (target.compare(target.size() - gone.size(), gone.size(), gone) != 0) continue;
    if (target.find('/', parent.size()) != std::string::npos) continue;
    return e.path().string();
  }
  return "";
}
#endif

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Lines, factors, an origin moved by a negative code, pen, pattern and
// colour changes, open and filled polylines, a clip window and its removal,
// stroke text, a grid and a page break.
void scene_mixed() {
  PLOT(1.0f, 1.0f, 3);
  PLOT(3.0f, 1.0f, 2);
  PLOT(3.0f, 3.0f, 2);
  NEWFACTOR(0.5f);
  PLOT(2.0f, 2.0f, 3);
  PLOT(8.0f, 4.0f, 2);
  NEWFACTORS(1.0f, 1.0f);
  NEWPEN(3);
  NEWPAT(0x00FF);
  NEWCOLOR(3);
  PLOTABS(5.0f, 5.0f, -3);
  PLOT(1.0f, 0.5f, 2);
  const float px[] = {1.0f, 2.0f, 2.5f, 1.0f}, py[] = {5.0f, 5.0f, 6.0f, 6.0f};
  POLYLINEABS(px, py, 4, 0);
  const float qx[] = {7.0f, 9.0f, 8.0f}, qy[] = {1.0f, 1.0f, 2.5f};
  NEWCOLOR(2);
  POLYLINEABS(qx, qy, 3, 1);
  NEWCLIPABS(2.0f, 6.0f, 2.0f, 6.0f);
  NEWPAT(-1);
  PLOTABS(0.0f, 0.0f, 3);
  PLOTABS(8.0f, 8.0f, 2);
  CLRCLIP();
  PLOTABS(0.0f, 8.0f, 3);
  PLOTABS(8.0f, 0.0f, 2);
  NEWPEN(2);
  PLCHARABS(1.0f, 7.0f, 0.3f, "Kestrel", 0.0f, 7);
  const float gx[] = {1.0f, 1.0f}, gy[] = {1.0f, 1.0f};
  PLGRIDABS(6.0f, 6.0f, 2, gx, 2, gy, 0x3333);
  PLEND();
  NEWPEN(1);
  PLOTABS(2.0f, 2.0f, 3);
  PLOTABS(9.0f, 2.0f, 2);
}

// Every line of a PostScript file but its title, which names the file.
std::vector<std::string> body_of(const std::string& file) {
  std::vector<std::string> lines;
  for (const std::string& line : read_lines(file))
    if (line.rfind("%%Title:", 0) != 0) lines.push_back(line);
  return lines;
}


std::string output_of(const std::function<void()>& body) {
  ::testing::internal::CaptureStdout();
  body();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

std::vector<std::string> files_here() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}
