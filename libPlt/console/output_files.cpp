// Output files that replace a file of the same name only when complete:
// written under a temporary name of their own beside the final one (so the
// rename stays within one file system), renamed into place when every
// write has succeeded, removed otherwise.  A failed write is told once.
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <io.h>

#include <cstdlib>
#endif

#include "console/console.h"

namespace {

#ifdef _WIN32
// A UTF-8 name as the wide calls take it; false for a name that is not
// UTF-8 (a program's own ANSI name), which the narrow calls then take.
bool wide_name(const std::string& name, std::wstring& wide) {
  const int n = static_cast<int>(name.size());
  const int m = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), n, nullptr, 0);
  if (n > 0 && m <= 0) return false;
  wide.assign(static_cast<std::size_t>(m), L'\0');
  if (m > 0) MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), n, wide.data(), m);
  return true;
}

std::string narrow_utf8(const wchar_t* wide) {
  const int m = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (m <= 1) return {};
  std::string out(static_cast<std::size_t>(m - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), m, nullptr, nullptr);
  return out;
}

// The system's own words for the last failure, on one line.
std::string system_reason(DWORD error) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = n && text ? std::string(text, n) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                             reason.back() == '.'))
    reason.pop_back();
  return reason;
}
#endif

// "<name>.<pid>-<n>.part", created exclusively: a name that exists already
// (anyone's) is never written through.
int create_temporary(const std::string& name, std::string& temporary) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = name + "." + std::to_string(static_cast<long>(::getpid())) + "-" +
                std::to_string(counter++) + ".part";
#ifdef _WIN32
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_BINARY;
#else
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
#endif
    const int fd = open_named_descriptor(temporary, flags, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void report_cannot_create(std::string_view name) {
  std::string rec = "*** Cannot create file ";
  rec += name;
  console_free(rec);
}

}  // namespace

bool outfile_open(PlOutFile& f, std::string_view name) {
  f = PlOutFile{};
  f.name.assign(name);
  if (f.name.empty() || f.name.find('\0') != std::string::npos) {
    report_cannot_create(name);
    return false;
  }
  const int fd = create_temporary(f.name, f.temporary);
  if (fd < 0) {
    report_cannot_create(name);
    return false;
  }
  f.file = ::fdopen(fd, "wb");
  if (f.file == nullptr) {
    ::close(fd);
    remove_named_file(f.temporary);
    report_cannot_create(name);
    return false;
  }
  return true;
}

void outfile_write(PlOutFile& f, const void* data, std::size_t n) {
  if (f.file == nullptr || f.failed || n == 0) return;
  if (std::fwrite(data, 1, n, f.file) != n) outfile_failed(f);
}

void outfile_failed(PlOutFile& f) {
  if (f.failed) return;
  f.failed = true;
  console_free("*** Write error on file " + f.name);
}

bool outfile_close(PlOutFile& f) {
  if (f.file == nullptr) return false;
  if (std::fclose(f.file) != 0) outfile_failed(f);
  f.file = nullptr;
  if (!f.failed && put_in_place(f.temporary, f.name)) return true;
  remove_named_file(f.temporary);
  return false;
}

void outfile_discard(PlOutFile& f) {
  if (f.file == nullptr) return;
  std::fclose(f.file);
  f.file = nullptr;
  remove_named_file(f.temporary);
}

bool reserve_temporary_beside(std::string_view name, std::string& temporary) {
  const int fd = create_temporary(std::string(name), temporary);
  if (fd < 0) {
    report_cannot_create(name);
    return false;
  }
  ::close(fd);
  return true;
}

bool put_in_place(const std::string& temporary, std::string_view name) {
  const std::string final_name(name);
#ifdef _WIN32
  // One step that replaces an existing file, as rename does elsewhere; a
  // file the system will not replace (held open by a viewer, say) keeps
  // its older contents, and the console says why.
  std::wstring from, to;
  const bool wide = wide_name(temporary, from) && wide_name(final_name, to);
  const BOOL moved = wide ? MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)
                          : MoveFileExA(temporary.c_str(), final_name.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (moved) return true;
  const DWORD error = GetLastError();
  console_free("*** Cannot replace file " + final_name);
  console_free("*** " + system_reason(error) + "; the older " + final_name + " is kept");
  return false;
#else
  if (std::rename(temporary.c_str(), final_name.c_str()) == 0) return true;
  std::string rec = "*** Cannot replace file ";
  rec += name;
  console_free(rec);
  return false;
#endif
}

#ifdef _WIN32
std::FILE* open_named_file(const std::string& name, const char* mode) {
  std::wstring wide, wide_mode;
  if (!wide_name(name, wide) || !wide_name(mode, wide_mode)) return std::fopen(name.c_str(), mode);
  return ::_wfopen(wide.c_str(), wide_mode.c_str());
}

int open_named_descriptor(const std::string& name, int flags, int mode) {
  std::wstring wide;
  if (!wide_name(name, wide)) return ::_open(name.c_str(), flags, mode & (_S_IREAD | _S_IWRITE));
  return ::_wopen(wide.c_str(), flags, mode & (_S_IREAD | _S_IWRITE));
}

bool remove_named_file(const std::string& name) {
  std::wstring wide;
  if (!wide_name(name, wide)) return ::_unlink(name.c_str()) == 0;
  return ::_wunlink(wide.c_str()) == 0;
}

// The environment is wide on Windows; the narrow copy the run-time keeps
// is in the ANSI code page, which would turn "Ωmega" into "Omega".
bool environment_value(const char* variable, std::string& value) {
  std::wstring wide;
  wide_name(variable, wide);
  const wchar_t* found = ::_wgetenv(wide.c_str());
  value = found ? narrow_utf8(found) : std::string();
  return found != nullptr;
}
#else
std::FILE* open_named_file(const std::string& name, const char* mode) { return std::fopen(name.c_str(), mode); }

int open_named_descriptor(const std::string& name, int flags, int mode) {
  return ::open(name.c_str(), flags, static_cast<mode_t>(mode));
}

bool remove_named_file(const std::string& name) { return ::unlink(name.c_str()) == 0; }

bool environment_value(const char* variable, std::string& value) {
  const char* found = std::getenv(variable);
  value = found ? found : "";
  return found != nullptr;
}
#endif

std::string numbered_file_name(std::string_view name, int number) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.find_last_of('.');
  const bool has_ending = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
  const std::string_view stem = has_ending ? name.substr(0, dot) : name;
  const std::string_view ending = has_ending ? name.substr(dot) : std::string_view{};
  std::string numbered(stem);
  // Three digits with leading zeros, and as many as a larger number needs.
  std::string digits = std::to_string(number < 0 ? 0 : number);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  numbered += digits;
  numbered += ending;
  return numbered;
}
