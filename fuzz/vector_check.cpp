/*
 * Takes a finished PDF or SVG apart by literal text matching, so a layout that differs by one byte
 * counts as a fault even where another reader would accept it. The PDF check goes from the end
 * inwards: startxref leads to the cross-reference table, the table to the objects, and streams are
 * inflated and kept by object number before the pages naming them are examined. A page's joined
 * streams then go through check_content, a small state machine over drawing operators. The SVG
 * check is a single scan over tags. Both work on one buffer per thread, which the next file read
 * overwrites.
 */
#include "vector_check.h"

#include "inflate_stream.h"
#include "ps_check.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

namespace pltfuzz {

namespace {

// The result refers to the thread's shared buffer, so it holds until the next read. A file that
// cannot be read gives empty text, which then fails the caller's header test.
const std::string& read_all(const std::string& path) {
  std::string& text = reused_text();
  if (!read_whole_file(path, text)) text.clear();
  return text;
}

// The bound on `at` comes first because substr throws beyond the end; a tail shorter than `what`
// compares unequal.
bool starts(std::string_view text, size_t at, std::string_view what) {
  return at <= text.size() && text.substr(at, what.size()) == what;
}

// A whole number at `at`, which moves past it; false when there is none.
bool number_at(std::string_view text, size_t& at, long long& value) {
  const size_t start = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  // Twelve digits at most keep atoll within range. On failure `at` may already have moved over the
  // digits.
  if (at == start || at - start > 12) return false;
  value = std::atoll(std::string(text.substr(start, at - start)).c_str());
  return true;
}

// The whole token must be used up. strtod also reads "inf" and "nan", which isfinite turns away.
bool is_number(const std::string& t, double& v) {
  if (t.empty()) return false;
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  return end == t.c_str() + t.size() && std::isfinite(v);
}

// The drawing operators a page uses, with their operands.
std::string check_content(const std::string& content) {
  std::istringstream in(content);
  std::vector<double> operands;
  // `array` holds between the brackets, `array_done` from the closing bracket to the next
  // operator, `point` once there is a current point, and `path` while a path awaits painting.
  bool array = false, array_done = false, point = false, path = false;
  const std::map<std::string, size_t> counts = {{"cm", 6}, {"j", 1}, {"w", 1}, {"d", 1}, {"G", 1}, {"g", 1},
                                                {"RG", 3}, {"rg", 3}, {"m", 2}, {"l", 2}, {"S", 0}, {"f*", 0}};
  for (std::string t; in >> t;) {
    double v;
    if (t == "[" || t == "[]") {
      if (array || array_done || !operands.empty()) return "misplaced dash array";
      array = t == "[";
      array_done = t == "[]";
      continue;
    }
    if (t.front() == '[' || t.back() == ']') {
      // "[80" .. "80]": a dash array of run lengths.
      std::string inner = t;
      const bool open = inner.front() == '[', close = inner.back() == ']';
      if (open) inner.erase(0, 1);
      if (close) inner.pop_back();
      // An item with "[" needs no array open, and one without it needs an open one. "[80 40] 0 d"
      // passes: "[80" opens, "40]" closes, and 0 is the one operand of d. A lone "]" leaves an
      // empty item and fails.
      if (open == array || !is_number(inner, v) || v <= 0.0) return "bad dash array item " + t;
      array = !close;
      array_done = close;
      continue;
    }
    if (is_number(t, v)) {
      // Run lengths are checked but not stored, so that d counts its phase alone.
      if (array) {
        if (v <= 0.0) return "dash run not positive: " + t;
        continue;
      }
      operands.push_back(v);
      continue;
    }
    const auto op = counts.find(t);
    if (op == counts.end()) return "unknown operator " + t;
    if (operands.size() != op->second) return "operator " + t + " with " + std::to_string(operands.size()) + " operands";
    if ((t == "d") != array_done) return "dash array without d, or d without one";
    if (t == "RG" || t == "rg" || t == "G" || t == "g")
      for (double c : operands)
        if (c < 0.0 || c > 1.0) return "colour part out of 0..1 in " + t;
    if (t == "w" && operands[0] < 0.0) return "negative line width";
    if (t == "m") point = path = true;
    if (t == "l" && !point) return "l without a current point";
    if (t == "S" || t == "f*") {
      if (!path) return t + " without a path";
      // Painting ends the path, so an l after it needs a new m.
      point = path = false;
    }
    if ((t == "w" || t == "d" || t == "RG" || t == "cm") && path) return t + " inside a path";
    operands.clear();
    array_done = false;
  }
  if (!operands.empty() || array) return "operands left at the end";
  if (path) return "a path left unpainted at the end of the page";
  return "";
}

}  // namespace

constexpr std::string_view PageHead = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]";

std::string check_pdf_file(const std::string& file) {
  const std::string& text = read_all(file);
  if (!starts(text, 0, "%PDF-1.4\n")) return "no PDF header";
  // The size test keeps the subtraction from wrapping round on a very short file.
  if (text.size() < 6 || text.substr(text.size() - 6) != "%%EOF\n") return "no %%EOF at the end";
  const size_t sx = text.rfind("startxref\n");
  if (sx == std::string::npos) return "no startxref";
  size_t at = sx + 10;
  long long xref = 0, count = 0;
  if (!number_at(text, at, xref) || xref < 0 || static_cast<size_t>(xref) >= text.size()) return "bad startxref";
  at = static_cast<size_t>(xref);
  if (!starts(text, at, "xref\n0 ")) return "no cross-reference table at startxref";
  at += 7;
  // At least four entries: the free entry 0 and objects 1 to 3, which the trailer and the last
  // checks rely on.
  if (!number_at(text, at, count) || count < 4 || !starts(text, at, "\n0000000000 65535 f \n")) return "bad xref head";
  at += 21;
  std::vector<size_t> offsets(static_cast<size_t>(count), 0);
  for (long long n = 1; n < count; ++n, at += 20) {
    long long off = 0;
    size_t p = at;
    // Entries are 20 bytes, ten digits and ten of fixed text, so the number must end exactly at
    // `at` + 10.
    if (!number_at(text, p, off) || p != at + 10 || !starts(text, p, " 00000 n \n")) return "bad xref entry";
    const std::string head = std::to_string(n) + " 0 obj\n";
    if (off < 0 || !starts(text, static_cast<size_t>(off), head)) return "object " + std::to_string(n) + " is not where the table says";
    // Kept past the "n 0 obj\n" line, so that later tests start at the object's body.
    offsets[n] = static_cast<size_t>(off) + head.size();
  }
  if (!starts(text, at, "trailer\n<</Size " + std::to_string(count) + "/Root 1 0 R/Info 3 0 R>>\nstartxref\n"))
    return "bad trailer";

  // Each stream, inflated; each page, its streams' content checked as one.
  std::map<long long, std::string> streams;
  std::vector<long long> pages;
  // All streams are gathered before any page is checked, since a page may name an object numbered
  // after it.
  for (long long n = 1; n < count; ++n) {
    size_t p = offsets[n];
    if (starts(text, p, "<</Length ")) {
      p += 10;
      long long length = 0;
      if (!number_at(text, p, length) || !starts(text, p, "/Filter/FlateDecode>>stream\n")) return "bad stream head";
      p += 28;
      // The length counts compressed bytes and must land exactly on the end marker.
      if (p + static_cast<size_t>(length) > text.size() || !starts(text, p + length, "\nendstream\nendobj\n"))
        return "stream " + std::to_string(n) + " is not of its length";
      std::string content;
      if (!inflate_stream(std::string_view(text).substr(p, length), content)) return "stream " + std::to_string(n) + " does not inflate";
      streams[n] = content;
    } else if (starts(text, p, PageHead)) {
      pages.push_back(n);
    }
  }
  for (long long page : pages) {
    size_t p = offsets[page] + PageHead.size();
    if (starts(text, p, "/Rotate 90")) p += 10;
    if (!starts(text, p, "/Contents[")) return "page without contents";
    p += 10;
    std::string content;
    for (;;) {
      long long s = 0;
      if (!number_at(text, p, s) || !starts(text, p, " 0 R")) return "bad contents list";
      p += 4;
      // Tested before the lookup below, as operator[] would add an empty stream for an unknown
      // number.
      if (!streams.count(s)) return "contents that are no stream";
      // Joined with nothing between, so a path may begin in one stream and be painted in the next.
      content += streams[s];
      if (starts(text, p, "]>>\nendobj\n")) break;
      if (!starts(text, p, " ")) return "bad contents list";
      ++p;
    }
    const std::string fault = check_content(content);
    if (!fault.empty()) return "page object " + std::to_string(page) + ": " + fault;
  }
  const std::string tree = "<</Type/Pages/Resources<<>>/Count " + std::to_string(pages.size()) + "/Kids[";
  if (!starts(text, offsets[2], tree)) return "page tree does not count the pages";
  if (!starts(text, offsets[1], "<</Type/Catalog/Pages 2 0 R>>\nendobj\n")) return "bad catalog";
  return "";
}

std::string check_svg_file(const std::string& file) {
  const std::string& text = read_all(file);
  if (!starts(text, 0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\""))
    return "no XML declaration and svg element";
  if (text.size() < 7 || text.substr(text.size() - 7) != "</svg>\n") return "svg element not closed at the end";
  int depth = 0;
  // Starts at 1 to pass over the "<" of the XML declaration.
  for (size_t at = text.find('<', 1); at != std::string::npos; at = text.find('<', at + 1)) {
    if (starts(text, at, "<g ")) ++depth;
    if (starts(text, at, "</g>") && --depth < 0) return "a group closed that was not open";
    if (!starts(text, at, "<path ")) continue;
    const size_t d = text.find(" d=\"", at), end = text.find("\"/>\n", at);
    // A `d` beyond `end` belongs to a later element, not to this path.
    if (d == std::string::npos || end == std::string::npos || d > end) return "path without data";
    const std::string_view data = std::string_view(text).substr(d + 4, end - d - 4);
    // "M x y" then "l dx dy" ..., whole numbers, a polygon closed by "Z".
    size_t p = 0;
    bool point = false;
    while (p < data.size()) {
      const char c = data[p++];
      // Z is accepted only as the last character and after a point; elsewhere it falls through to
      // the bad command below.
      if (c == 'Z' && p == data.size() && point) break;
      if (c != 'M' && c != 'l') return std::string("bad path command in ") + std::string(data.substr(0, 40));
      if (c == 'l' && !point) return "l without a point";
      for (int k = 0; k < 2; ++k) {
        // The blank may be missing, as a minus sign also parts two numbers: "M10 20l5-3Z" reads as
        // 10 20, then 5 -3, then the close.
        if (k == 1 && p < data.size() && data[p] == ' ') ++p;
        if (p < data.size() && data[p] == '-') ++p;
        long long v = 0;
        if (!number_at(data, p, v)) return "bad number in path";
      }
      point = true;
    }
  }
  if (depth != 0) return "groups left open";
  return "";
}

}  // namespace pltfuzz
