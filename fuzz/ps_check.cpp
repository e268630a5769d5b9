// Checks a PostScript file line by line against the forms the device
// writes.  Besides the form of each record it follows the current path, so
// that a continuation segment without a path, an attribute change that does
// not stroke first, or a path longer than 500 segments is found as well.
#include "ps_check.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include "../bench/ps_prolog.h"

namespace pltfuzz {

namespace {

constexpr int MaxPathSegments = 500;

bool all_stars(std::string_view f) { return !f.empty() && f.find_first_not_of('*') == std::string_view::npos; }

// Iw: blanks, an optional minus, at least one digit; or w asterisks.
bool is_iw(std::string_view f, long* value = nullptr) {
  if (all_stars(f)) return value == nullptr;  // a value asked for must be there
  size_t k = f.find_first_not_of(' ');
  if (k == std::string_view::npos) return false;
  const size_t start = k;
  if (f[k] == '-') ++k;
  if (k == f.size()) return false;
  for (size_t j = k; j < f.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(f[j]))) return false;
  if (value) {
    long v = 0;
    for (size_t j = k; j < f.size(); ++j) v = v * 10 + (f[j] - '0');
    *value = f[start] == '-' ? -v : v;
  }
  return true;
}

// Fw.d: blanks, an optional minus, digits, a point and d digits; or asterisks.
bool is_fwd(std::string_view f, int d, double* value = nullptr) {
  if (all_stars(f)) return value == nullptr;
  size_t k = f.find_first_not_of(' ');
  if (k == std::string_view::npos) return false;
  const size_t start = k;
  if (f[k] == '-') ++k;
  const size_t point = f.find('.', k);
  if (point == std::string_view::npos || f.size() - point - 1 != static_cast<size_t>(d)) return false;
  for (size_t j = k; j < f.size(); ++j)
    if (j != point && !std::isdigit(static_cast<unsigned char>(f[j]))) return false;
  if (point == k && d == 0) return false;
  if (value) {
    double v = 0.0, scale = 1.0;
    for (size_t j = k; j < f.size(); ++j) {
      if (j == point) continue;
      v = v * 10.0 + (f[j] - '0');
      if (j > point) scale *= 10.0;
    }
    *value = (f[start] == '-' ? -v : v) / scale;
  }
  return true;
}

// Width of a page number field: I4, or past 9999 the digits the number
// needs (a field of more than four digits, no blank in it).
size_t number_width(std::string_view f) {
  return f.size() > 4 && f.find(' ') == std::string_view::npos && f[0] != '*' ? f.size() : 4;
}

std::vector<std::string_view>& reused_lines() {
  thread_local std::vector<std::string_view> lines;
  return lines;
}

class Checker {
 public:
  explicit Checker(std::string_view text) : lines_(reused_lines()) {
    lines_.clear();
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) {
        lines_.emplace_back(text.substr(pos));
        cut_ = true;
        break;
      }
      lines_.emplace_back(text.substr(pos, end - pos));
      pos = end + 1;
    }
  }

  // A file the program opened on a unit gets a new document each time the
  // device opens it again: one document after another.
  std::string run() {
    if (lines_.empty()) return "empty file";
    if (cut_) return fault(lines_.size() - 1, "last line has no line end");
    do {
      const std::string fault = document();
      if (!fault.empty()) return fault;
    } while (at_ < lines_.size());
    return "";
  }

 private:
  std::string document() {
    if (!header()) return error_;
    int pages = 0;
    while (at_ < lines_.size() && line().rfind("%%Page: ", 0) == 0) {
      if (!page(pages + 1)) return error_;
      ++pages;
    }
    if (!expect("%%Trailer")) return error_;
    long n = 0;
    if (at_ >= lines_.size()) return fault(at_, "missing %%Pages record");
    const std::string_view p = line();
    if (p.size() < 13 || p.rfind("%%Pages: ", 0) != 0 || number_width(p.substr(9)) != p.size() - 9 ||
        !is_iw(p.substr(9), &n))
      return fault(at_, "bad %%Pages record");
    if (n != pages) return fault(at_, "%%Pages says " + std::to_string(n) + ", file has " + std::to_string(pages));
    ++at_;
    if (at_ != lines_.size() && line() != "%!PS-Adobe-2.0") return fault(at_, "records after the trailer");
    return "";
  }

  // Into the text, which outlives the checker; the vector is this thread's
  // and kept from one file to the next (one checker at a time).
  std::vector<std::string_view>& lines_;
  bool cut_ = false;
  size_t at_ = 0;
  std::string error_;
  bool path_ = false;  // a current point exists
  int segments_ = 0;   // segments since the last stroke

  std::string_view line() const { return lines_[at_]; }

  std::string fault(size_t index, const std::string& what) {
    error_ = "line " + std::to_string(index + 1) + ": " + what;
    if (index < lines_.size()) error_ += " [" + std::string(lines_[index]) + "]";
    return error_;
  }
  bool fail(const std::string& what) {
    fault(at_, what);
    return false;
  }

  bool expect(std::string_view text) {
    if (at_ >= lines_.size()) return fail("file ends, expected [" + std::string(text) + "]");
    if (line() != text) return fail("expected [" + std::string(text) + "]");
    ++at_;
    return true;
  }

  bool header() {
    if (!expect("%!PS-Adobe-2.0")) return false;
    // The title holds all 80 characters of the name, trailing blanks included.
    if (at_ >= lines_.size() || line().size() != 89 || line().rfind("%%Title: ", 0) != 0)
      return fail("bad %%Title record");
    ++at_;
    if (!expect("%%Creator: Kestrel") || !expect("%%Pages: (atend)") || !expect("%%BoundingBox: (atend)"))
      return false;
    if (at_ < lines_.size() && line() == "%%Orientation: Landscape") ++at_;
    return expect("%%EndComments") && expect("");
  }

  bool page(int number) {
    const std::string_view p = line();
    long a = 0, b = 0;
    // "%%Page: " and the number twice, two blanks apart, each in I4 or, past
    // 9999, in the digits it needs.
    const size_t w = p.size() >= 18 ? (p.size() - 10) / 2 : 4;
    if (p.size() != 10 + 2 * w || number_width(p.substr(8, w)) != w ||
        p.substr(8 + w, 2) != "  " || !is_iw(p.substr(8, w), &a) ||
        !is_iw(p.substr(10 + w, w), &b))
      return fail("bad %%Page record");
    if (a != number || b != number) return fail("page numbered out of order, expected " + std::to_string(number));
    ++at_;
    for (const char* l : ps_reference::PageProlog)
      if (!expect(l)) return false;
    if (at_ < lines_.size() && line() == "% Rotate and translate for Landscape format") {
      ++at_;
      if (at_ >= lines_.size()) return fail("file ends in the rotation");
      const std::string_view r = line();
      if (r.size() != 31 || !is_iw(r.substr(0, 4)) || r.substr(4) != "    0 translate   90 rotate")
        return fail("bad rotation record");
      ++at_;
    }
    path_ = false;
    segments_ = 0;
    while (at_ < lines_.size() && line() != "stroke showpage grestore") {
      if (!body_record()) return false;
      ++at_;
    }
    if (!expect("stroke showpage grestore")) return false;
    if (at_ >= lines_.size()) return fail("file ends before the page's bounding box");
    const std::string_view bb = line();
    if (bb == "%%BoundingBox: 0 0 0 0") {  // a page with nothing drawn
      ++at_;
      return expect("");
    }
    if (bb.size() != 47 || bb.rfind("%%BoundingBox: ", 0) != 0) return fail("bad %%BoundingBox record");
    for (int k = 0; k < 4; ++k)
      if (!is_fwd(bb.substr(15 + 8 * k, 8), 1)) return fail("bad %%BoundingBox field");
    ++at_;
    return expect("");
  }

  // Asterisks are the field form of a value that does not fit, but not a
  // number PostScript can read: the rest of the page would be lost.
  bool segment_field(std::string_view r, size_t at) {
    long v = 0;
    return r[at + 5] == ' ' && is_iw(r.substr(at, 5), &v) && is_iw(r.substr(at + 6, 5), &v);
  }

  bool add_segment() {
    path_ = true;
    if (++segments_ > MaxPathSegments) return fail("path longer than 500 segments");
    return true;
  }

  bool attribute() {
    if (path_) return fail("attribute change with a path not stroked");
    return true;
  }

  bool body_record() {
    const std::string_view r = line();
    if (r.size() == 27 && r.substr(11, 3) == " M " && r.substr(25) == " L" && segment_field(r, 0) &&
        segment_field(r, 14))
      return add_segment();
    if (r.size() == 13 && r.substr(11) == " L" && segment_field(r, 0)) {
      if (!path_) return fail("continuation segment without a current point");
      return add_segment();
    }
    if (r == " CPSM") {
      if (!path_) return fail("CPSM without a current point");
      path_ = false;
      segments_ = 0;
      return true;
    }
    if (r == " CFS") {
      path_ = false;
      segments_ = 0;
      return true;
    }
    if (r.size() == 9 && r[0] == ' ' && r.substr(6) == " SL") {
      double w = 0;
      if (!is_fwd(r.substr(1, 5), 2, &w)) return fail("bad line width");
      // Pens 0 to 5, a quarter point each.
      if (w < 0.0 || w > 1.25 || static_cast<int>(w * 4.0 + 0.5) != w * 4.0) return fail("line width of no pen");
      return attribute();
    }
    if (r.size() == 9 && r[0] == ' ' && r.substr(6) == " SG") {
      double g = 0;
      if (!is_fwd(r.substr(1, 5), 2, &g) || g < 0.0 || g > 1.0) return fail("bad grey level");
      return true;
    }
    if (r == " [ ] 0 setdash") return attribute();
    if (r.rfind(" [", 0) == 0 && (r.size() - 2) % 3 == 0 && r.size() <= 2 + 8 * 3) {
      long sum = 0;
      for (size_t k = 2; k < r.size(); k += 3) {
        long v = 0;
        if (!is_iw(r.substr(k, 3), &v) || v < 1 || v > 16) return fail("bad dash run");
        sum += v;
      }
      if (sum > 16) return fail("dash runs longer than 16 points");
      ++at_;
      if (at_ >= lines_.size() || line() != " ] 0 setdash") return fail("dash list not closed");
      return attribute();
    }
    // Components are not range-tested (CO's setrgbcolor holds them to 0..1),
    // but each must be a number.
    if (r.size() == 19 && r[0] == ' ' && r.substr(16) == " CO") {
      for (int k = 0; k < 3; ++k) {
        long v = 0;
        if (!is_iw(r.substr(1 + 5 * k, 5), &v)) return fail("bad colour value");
      }
      return attribute();
    }
    return fail("not a drawing record");
  }
};

}  // namespace

std::string check_ps_text(std::string_view text) { return Checker(text).run(); }

bool read_whole_file(const std::string& path, std::string& text, bool as_text) {
  std::FILE* f = std::fopen(path.c_str(), as_text ? "r" : "rb");
  if (f == nullptr) return false;
  text.clear();
  char block[1 << 16];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

std::string& reused_text() {
  // One buffer for every file this thread checks: under the fuzz target each
  // file read into fresh memory cost the sanitizer's allocator more than the
  // check itself.
  thread_local std::string text;
  return text;
}

// Read as text: a file written on Windows ends its records with CR LF.
std::string check_ps_file(const std::string& path) {
  std::string& text = reused_text();
  if (!read_whole_file(path, text, true)) return "cannot read " + path;
  return check_ps_text(text);
}

}  // namespace pltfuzz
