// placeholder: interface only, filled in by the module owner
#include "plt_internal.h"

// Unit, record and console calls that hold no state and leave their arguments alone: each bool
// result is false, and strings and arrays passed in come back unchanged.
bool UNIT_IS_OPEN(const int& unit) {  return {};}
bool UNIT_OPEN_TEXT(const int& unit, std::string_view filename) {  return {};}
bool UNIT_OPEN_BINARY(const int& unit, std::string_view filename) {  return {};}
bool UNIT_WRITE_TEXT(const int& unit, std::string_view record) {  return {};}
bool UNIT_WRITE_BINARY(const int& unit, const int values[], const int& count) {  return {};}
bool UNIT_WRITE_BINARY(const int& unit, const float values[], const int& count) {  return {};}
bool UNIT_READ_BINARY(const int& unit, const int& count, int dest[]) {  return {};}
bool UNIT_READ_BINARY(const int& unit, const int& count, float dest[]) {  return {};}
// later_open discards this result, so false does not stop PLOPEN.
bool UNIT_REWIND(const int& unit) {  return {};}
bool UNIT_CLOSE(const int& unit, const bool& keep) {  return {};}
void field_text(std::string& rec, std::string_view text) {}
void field_i(std::string& rec, int value, int w) {}
void field_i(std::string& rec, int value, int w, int m) {}
void field_f(std::string& rec, float value, int w, int d) {}
void field_x(std::string& rec, int n) {}
void free_int(std::string& rec, int value) {}
// clip_corners_valid calls this four times; its record keeps just the heading, without the corner
// values.
void free_real(std::string& rec, float value) {}
void free_logical(std::string& rec, bool value) {}
// CLIP_POLY0 has already set nout to 0 when it calls this, so refusing an oversized polygon does
// not depend on the message.
void console_free(std::string_view items) {}
void console_record(std::string_view record) {}
void console_prompt(std::string_view text) {}
void console_window_message(std::string_view text) {}
bool console_read_line(std::string& line) {  return {};}
bool console_read_text(std::span<char> text) {  return {};}
// READ_END comes back even for n = 0, and values keeps what the caller put there.
ReadOutcome read_reals(std::string_view text, float values[], int n) {  return READ_END;}
ReadOutcome read_ints(std::string_view text, int values[], int n) {  return READ_END;}
std::string unit_filename(int unit) {  return {};}
