// The console dialogue in public form: what a program needs to ask its
// user questions the way the library does (free-format and whole records,
// prompts, answers read as fixed-length texts, numbers read in free form).
// Each call is the console layer's own operation under its public name, so
// a program's records are built by the same rules as the library's.
#include <algorithm>
#include <string>

#include "console/console.h"

// The program's own record: never the library's message handler's.
void CONSOLE_WRITE(std::string_view text) { console_record(" " + std::string(text)); }

void CONSOLE_RECORD(std::string_view record) { console_record(record); }

void CONSOLE_PROMPT(std::string_view text) { console_prompt(text); }

bool CONSOLE_READ(std::span<char> text) { return console_read_text(text); }

// The answer is the line's first `length` characters, taken from the line
// as read: blanks beyond its end would change nothing, and a length far
// beyond any line (INT_MAX) must not become a buffer of that size.
bool CONSOLE_READ_INT(const int& length, const int& fallback, int& value) {
  std::string line;
  if (!console_read_line(line)) return false;
  const std::string_view answer = std::string_view(line).substr(0, static_cast<std::size_t>(std::max(length, 0)));
  if (answer.find_first_not_of(' ') == std::string_view::npos) {
    value = fallback;
    return true;
  }
  int v = 0;
  if (read_ints(answer, &v, 1) != READ_OK) return false;
  value = v;
  return true;
}

int READ_INTS(std::string_view text, int values[], const int& n) { return read_ints(text, values, n); }

int READ_REALS(std::string_view text, float values[], const int& n) { return read_reals(text, values, n); }

void FIELD_I(const int& value, std::span<char> text) {
  std::string field;
  field_i(field, value, static_cast<int>(text.size()));
  std::fill(text.begin(), text.end(), ' ');
  std::copy_n(field.begin(), std::min(field.size(), text.size()), text.begin());
}
