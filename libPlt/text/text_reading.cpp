// Reading a text: UTF-8 into characters, and, when the plot has an escape
// character, the escapes (levels, backspace, Greek by key, fonts, a
// character by number) and, in titles, ^{...}, _{...} and $...$.  The
// result is a list of steps that the drawing and the measuring walk alike.
#include <algorithm>
#include <string>
#include <utility>

#include "text/text.h"
#include "console/console.h"

namespace {

// A byte that does not start or continue a valid UTF-8 sequence.
constexpr char32_t NotUtf8 = 0xFFFFFFFF;

// The character at text[i] and its length in bytes.  A byte that is not
// part of a valid sequence (a stray continuation byte, an overlong form, a
// surrogate, beyond U+10FFFF, a sequence cut short) is one character of
// its own, NotUtf8: a Latin-1 text reads as such bytes, not as garbage.
char32_t next_character(std::string_view text, std::size_t i, std::size_t& length) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  length = 1;
  if (b0 < 0x80) return b0;
  int more;
  char32_t c;
  unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    more = 1;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    more = 2;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    more = 3;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return NotUtf8;
  }
  if (i + static_cast<std::size_t>(more) >= text.size()) return NotUtf8;  // cut short
  for (int k = 1; k <= more; ++k) {
    const unsigned char b = byte(i + k);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return NotUtf8;
    c = (c << 6) | (b & 0x3F);
  }
  length = static_cast<std::size_t>(more) + 1;
  return c;
}

// The characters of text, at most `limit` of them (all for a negative
// limit), in `memory`.  A text has no more characters than bytes.
std::pmr::u32string characters(std::string_view text, int limit, std::pmr::memory_resource* memory) {
  std::pmr::u32string out(memory);
  const std::size_t most = limit < 0 ? text.size() : std::min(text.size(), static_cast<std::size_t>(limit));
  out.reserve(most);
  for (std::size_t i = 0; i < text.size() && out.size() < most;) {
    std::size_t length;
    out.push_back(next_character(text, i, length));
    i += length;
  }
  return out;
}

// \gx: the Greek letter on key x, capitals on the capital keys.
char32_t greek_by_key(char32_t key) {
  static const std::string_view keys = "ABGDEZYHIKLMNCOPRSTUFXQW";
  const bool small = key >= 'a' && key <= 'z';
  const char32_t upper = small ? key - 32 : key;
  if (upper < 'A' || upper > 'Z') return 0;
  const std::size_t k = keys.find(static_cast<char>(upper));
  if (k == std::string_view::npos) return 0;
  // Capital alpha is U+0391; U+03A2 is not a letter, so sigma and all
  // after it stand one further on.  The small letters are 0x20 higher.
  const char32_t capital = static_cast<char32_t>(0x391 + k + (k >= 17 ? 1 : 0));
  return small ? capital + 0x20 : capital;
}

struct Name {
  std::string_view name;
  char32_t code;
};

constexpr Name Names[] = {
    {"alpha", 0x3B1},   {"beta", 0x3B2},     {"gamma", 0x3B3},    {"delta", 0x3B4},    {"epsilon", 0x3B5},
    {"zeta", 0x3B6},    {"eta", 0x3B7},      {"theta", 0x3B8},    {"iota", 0x3B9},     {"kappa", 0x3BA},
    {"lambda", 0x3BB},  {"mu", 0x3BC},       {"nu", 0x3BD},       {"xi", 0x3BE},       {"omicron", 0x3BF},
    {"pi", 0x3C0},      {"rho", 0x3C1},      {"varsigma", 0x3C2}, {"sigma", 0x3C3},    {"tau", 0x3C4},
    {"upsilon", 0x3C5}, {"phi", 0x3C6},      {"chi", 0x3C7},      {"psi", 0x3C8},      {"omega", 0x3C9},
    {"vartheta", 0x3D1}, {"varphi", 0x3D5},  {"varepsilon", 0x3F5},
    {"Alpha", 0x391},   {"Beta", 0x392},     {"Gamma", 0x393},    {"Delta", 0x394},    {"Epsilon", 0x395},
    {"Zeta", 0x396},    {"Eta", 0x397},      {"Theta", 0x398},    {"Iota", 0x399},     {"Kappa", 0x39A},
    {"Lambda", 0x39B},  {"Mu", 0x39C},       {"Nu", 0x39D},       {"Xi", 0x39E},       {"Omicron", 0x39F},
    {"Pi", 0x3A0},      {"Rho", 0x3A1},      {"Sigma", 0x3A3},    {"Tau", 0x3A4},      {"Upsilon", 0x3A5},
    {"Phi", 0x3A6},     {"Chi", 0x3A7},      {"Psi", 0x3A8},      {"Omega", 0x3A9},
    {"pm", 0xB1},       {"times", 0xD7},     {"div", 0xF7},       {"cdot", 0xB7},      {"degree", 0xB0},
    {"circ", 0xB0},     {"micro", 0xB5},     {"le", 0x2264},      {"leq", 0x2264},     {"ge", 0x2265},
    {"geq", 0x2265},    {"approx", 0x2248},  {"ne", 0x2260},      {"neq", 0x2260},     {"infty", 0x221E},
    {"sqrt", 0x221A},   {"partial", 0x2202}, {"sum", 0x2211},     {"prod", 0x220F},    {"int", 0x222B},
    {"oint", 0x222E},   {"nabla", 0x2207},   {"prime", 0x2032},   {"ldots", 0x2026},   {"angle", 0x2220},
    {"ll", 0x226A},     {"gg", 0x226B},      {"minus", 0x2212},   {"leftarrow", 0x2190}, {"rightarrow", 0x2192},
    {"to", 0x2192},     {"uparrow", 0x2191}, {"downarrow", 0x2193}, {"leftrightarrow", 0x2194},
    {"Rightarrow", 0x21D2}, {"Leftarrow", 0x21D0},
};

constexpr std::size_t longest_name() {
  std::size_t n = 0;
  for (const Name& x : Names) n = std::max(n, x.name.size());
  return n;
}
constexpr std::size_t LongestName = longest_name();

bool is_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

// The reader: walks the characters once, writing steps.
class Reader {
 public:
  Reader(std::u32string_view chars, TextFont font, char escape, bool title, std::pmr::memory_resource* memory)
      : c_(chars), font_(font), own_font_(font), escape_(escape), title_(title && escape != 0), groups_(memory),
        out_(memory) {
    out_.reserve(c_.size());  // one step a character, unless a title's markup adds some
  }

  TextSteps read() {
    while (i_ < c_.size()) step();
    return std::move(out_);
  }

 private:
  // What a } closes: a raised or lowered group, or a { written as such.
  enum class Group { Raised, Lowered, Plain };

  void put(TextStep::Kind kind, char32_t code = 0) { out_.push_back({kind, font_, escape_ != 0, code}); }
  void put_char(char32_t c) {
    if (c == NotUtf8) put(TextStep::Blank);
    else put(TextStep::Char, c);
    if (atom_script_) close_atom();
  }
  void close_atom() {
    put(atom_script_ == 1 ? TextStep::Down : TextStep::Up);
    atom_script_ = 0;
  }
  char32_t at(std::size_t k) const { return k < c_.size() ? c_[k] : 0; }

  void step() {
    const char32_t c = c_[i_];
    // In $...$ a name (\alpha, \delta) wins over an escape it begins like.
    if (title_ && in_math_ && c == '\\' && named()) return;
    if (escape_ != 0 && c == static_cast<unsigned char>(escape_) && escape()) return;
    if (title_ && title_markup(c)) return;
    put_char(c);
    ++i_;
  }

  // An escape at i_: true, and past it, when it is one.
  bool escape() {
    const char32_t e = c_[i_], a = at(i_ + 1), b = at(i_ + 2);
    switch (a) {
      case 'u': case 'U': put(TextStep::Up); i_ += 2; return true;
      case 'd': case 'D': put(TextStep::Down); i_ += 2; return true;
      case 'b': case 'B': put(TextStep::Back); i_ += 2; return true;
      default: break;
    }
    if (a == e) {  // a doubled escape character draws it
      i_ += 2;
      put_char(e);
      return true;
    }
    if ((a == 'g' || a == 'G') && greek_by_key(b) != 0) {
      i_ += 3;
      put_char(greek_by_key(b));
      return true;
    }
    if (a == 'f' || a == 'F') {
      const char32_t f = b | 0x20;
      if (f != 'r' && f != 'i' && f != 's' && f != 'n') return false;
      font_ = f == 'r' ? TextFont::Upright : f == 'i' ? TextFont::Slanted : f == 's' ? TextFont::Math : own_font_;
      i_ += 3;
      return true;
    }
    if (a == '(') return numbered();
    return false;
  }

  // \(nnnn): the character of that number, decimal, or hexadecimal after 0x.
  bool numbered() {
    std::size_t k = i_ + 2;
    const bool hex = at(k) == '0' && (at(k + 1) == 'x' || at(k + 1) == 'X');
    if (hex) k += 2;
    char32_t value = 0;
    std::size_t digits = 0;
    for (;; ++k, ++digits) {
      const char32_t d = at(k);
      int v;
      if (is_digit(d)) v = static_cast<int>(d - '0');
      else if (hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f') v = static_cast<int>((d | 0x20) - 'a' + 10);
      else break;
      value = value * (hex ? 16 : 10) + static_cast<char32_t>(v);
      if (value > 0x10FFFF) return false;
    }
    if (digits == 0 || at(k) != ')') return false;
    i_ = k + 1;
    put_char(value);
    return true;
  }

  // \name at i_ in $...$: true, and past it, when the name is known.
  bool named() {
    std::size_t k = i_ + 1;
    while (is_letter(at(k))) ++k;
    if (k == i_ + 1 || k - (i_ + 1) > LongestName) return false;
    char name[LongestName];
    for (std::size_t j = i_ + 1; j < k; ++j) name[j - (i_ + 1)] = static_cast<char>(c_[j]);  // letters: ASCII
    const char32_t code = named_character(std::string_view(name, k - (i_ + 1)));
    if (code == 0) return false;
    i_ = k;
    put_char(code);
    return true;
  }

  // ^{ _{ } and $ in a title: true, and past it, when it is markup.
  bool title_markup(char32_t c) {
    const char32_t a = at(i_ + 1);
    if ((c == '^' || c == '_') && a == '{') {
      put(c == '^' ? TextStep::Up : TextStep::Down);
      groups_.push_back(c == '^' ? Group::Raised : Group::Lowered);
      i_ += 2;
      return true;
    }
    if (c == '{' && !groups_.empty()) {
      groups_.push_back(Group::Plain);
      return false;  // drawn as written, and its } too
    }
    if (c == '}' && !groups_.empty()) {
      const Group g = groups_.back();
      groups_.pop_back();
      if (g == Group::Plain) return false;
      put(g == Group::Raised ? TextStep::Down : TextStep::Up);
      ++i_;
      if (atom_script_ && groups_.size() == atom_depth_) close_atom();
      return true;
    }
    if (c == '$' && !in_math_ && c_.find(U'$', i_ + 1) != std::u32string_view::npos) {
      in_math_ = true;
      ++i_;
      return true;
    }
    if (c == '$' && in_math_) {
      in_math_ = false;
      ++i_;
      return true;
    }
    if (!in_math_) return false;
    // ^x and _x in $...$ raise or lower the one character (or \name) after them.
    if ((c == '^' || c == '_') && a != 0 && a != '$' && !atom_script_) {
      put(c == '^' ? TextStep::Up : TextStep::Down);
      atom_script_ = c == '^' ? 1 : 2;
      atom_depth_ = groups_.size();
      ++i_;
      return true;
    }
    return false;
  }

  std::u32string_view c_;
  std::size_t i_ = 0;
  TextFont font_, own_font_;
  char escape_;
  bool title_;
  bool in_math_ = false;
  int atom_script_ = 0;  // 1 raised, 2 lowered: one character, then back
  std::size_t atom_depth_ = 0;
  std::pmr::vector<Group> groups_;
  TextSteps out_;
};

}  // namespace

char32_t named_character(std::string_view name) {
  for (const Name& n : Names)
    if (n.name == name) return n.code;
  return 0;
}

std::size_t plain_ascii_length(std::string_view text, int nchar, char escape, bool title) {
  const std::size_t n = nchar < 0 ? text.size() : std::min(text.size(), static_cast<std::size_t>(nchar));
  for (std::size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return std::string_view::npos;
  // A title's markup is read only with an escape character set.
  if (escape != 0 && (title || text.substr(0, n).find(escape) != std::string_view::npos)) return std::string_view::npos;
  return n;
}

TextSteps read_text(std::string_view text, int nchar, TextFont font, char escape, bool title,
                    std::pmr::memory_resource* memory) {
  TextSteps steps(memory);
  if (const std::size_t plain = plain_ascii_length(text, nchar, escape, title); plain != std::string_view::npos) {
    steps.reserve(plain);
    for (std::size_t i = 0; i < plain; ++i)
      steps.push_back({TextStep::Char, font, escape != 0, static_cast<unsigned char>(text[i])});
    return steps;
  }
  const std::pmr::u32string chars = characters(text, nchar, memory);
  return Reader(chars, font, escape, title, memory).read();
}

void reset_text() { text_state() = TextState{}; }

void PLESCAPE(std::string_view esc) {
  const CallThatCanFail call;
  const char c = esc.empty() ? ' ' : esc[0];
  if (c == ' ') {
    text_state().escape = 0;
    return;
  }
  const auto u = static_cast<unsigned char>(c);
  const bool letter_or_digit = (u >= '0' && u <= '9') || ((u | 0x20) >= 'a' && (u | 0x20) <= 'z');
  if (u < 33 || u > 126 || letter_or_digit) {
    std::string why = "PLESCAPE: the escape character must be a sign of ASCII, not a letter or digit; escapes left as they were:";
    free_int(why, u);
    console_free(why);
    return;
  }
  text_state().escape = c;
}
