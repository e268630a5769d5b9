#include "test_support.h"

#include <gtest/gtest.h>

#include "libPlt.h"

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
