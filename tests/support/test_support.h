// Small helpers shared by the test programs.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "test_platform.h"

// Makes a fresh empty directory under the build tree and changes into it,
// so each test's files (plot.ps, kestrel_logfile, ...) stay apart.
std::string enter_scratch_dir(const std::string& name);

// Whole contents of a text file ("" when it cannot be read).  Records end
// with CR LF on Windows and with LF on Linux; the contents come back with
// LF either way, so that one expected text serves both.
std::string read_file(const std::string& path);
// The bytes of a file exactly as they are (binary files).
std::string read_bytes(const std::string& path);
// A character written as the UTF-8 bytes the text calls read.
std::string utf8(char32_t c);
std::vector<std::string> read_lines(const std::string& path);

// Console output of a call: what it wrote to standard output.
std::string output_of(const std::function<void()>& body);

// The names of the files in the current directory, sorted.
std::vector<std::string> files_here();

// Console input for the code under test: the given text becomes standard input.
void feed_stdin(const std::string& text);

// Source-tree path of a fixture, e.g. source_path("tests/devices/golden/x.ps").
std::string source_path(const std::string& relative);

// One primitive of the store, as recorded.
struct Prim {
  int code, operand;
  float x, y;
  bool operator==(const Prim&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Prim& p);

// The primitives held in memory from position `from` on.
std::vector<Prim> recorded_primitives(int from = 0);

// A fresh colour table of the ten normal defaults, colour 1 current, an
// empty store and no window.
void fresh_default_colors();

// The file this process holds open without a name, made in directory
// `dir` (the store's log file), as the process itself reaches it:
// "/proc/self/fd/N"; on Windows, which keeps the name of an open file, the
// file's unique name there.  "" when there is none.
std::string private_file_in(const std::string& dir);

// The names in a directory, sorted.
std::vector<std::string> names_in(const std::string& dir);

// Lines, factors, an origin moved by a negative code, pen, pattern and
// colour changes, open and filled polylines, a clip window and its removal,
// stroke text, a grid and a page break: a plot that touches every record.
void scene_mixed();

// Every line of a PostScript file but its title, which names the file.
std::vector<std::string> body_of(const std::string& file);
