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

#include "console/console.h"

namespace {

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
    const int fd = ::open(temporary.c_str(), flags, 0666);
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
    ::unlink(f.temporary.c_str());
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
  ::unlink(f.temporary.c_str());
  return false;
}

void outfile_discard(PlOutFile& f) {
  if (f.file == nullptr) return;
  std::fclose(f.file);
  f.file = nullptr;
  ::unlink(f.temporary.c_str());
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
  // rename does not replace an existing file on Windows.
  ::remove(final_name.c_str());
#endif
  if (std::rename(temporary.c_str(), final_name.c_str()) == 0) return true;
  std::string rec = "*** Cannot replace file ";
  rec += name;
  console_free(rec);
  return false;
}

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
