// Output files that replace a file of the same name only when complete:
// written as a temporary file in the directory of the file they replace (so
// the rename stays within one file system), put in place when every write
// has succeeded, removed otherwise.  A failed write is told once, under the
// file's final name.
//
// The rules of a replaced file are kept: a file the user cannot write is
// refused, as opening it for writing would refuse it; the new file gets the
// old one's permissions; a file that did not exist gets those of the umask.
// A symbolic link is kept and its target replaced, as the main PostScript
// output writes through it.
//
// The temporary file has no name where the system can make one (O_TMPFILE)
// and is linked into place when complete, so that a program killed while
// writing leaves nothing behind.  Elsewhere it has a short name,
// "kestrel-XXXXXX.part", that fits beside any legal file name and tells a
// user what a leftover is.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/console.h"

namespace {

void report_cannot_create(std::string_view name) {
  std::string rec = "*** Cannot create file ";
  rec += name;
  console_free(rec);
}

void report_cannot_replace(std::string_view name) {
  std::string rec = "*** Cannot replace file ";
  rec += name;
  console_free(rec);
}

// The directory part of a path, with its slash ("" for a bare name).
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "kestrel-XXXXXX.part" in `directory`: short, so that it fits beside any
// name the directory can hold.
std::string short_temporary_name(const std::string& directory) {
  static std::mt19937 random{std::random_device{}()};
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = directory + "kestrel-";
  for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
  name += ".part";
  return name;
}

#ifdef _WIN32
std::string file_replaced(const std::string& name) { return name; }

// A file that exists must be one the user may write (not read-only), and
// not a directory.
bool may_replace(PlOutFile& f) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(f.target, ec);
  if (ec || !std::filesystem::exists(st)) return true;
  return std::filesystem::is_regular_file(st) &&
         (st.permissions() & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
}

int create_temporary(PlOutFile& f) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    f.temporary = short_temporary_name(directory_of(f.target));
    const int fd = ::open(f.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}
#else
// The file that writing `name` replaces: the name itself, or the end of the
// chain of symbolic links it starts.  A loop or a link that cannot be read
// is left to the open, which refuses it.
std::string file_replaced(const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(n));
    path = target[0] == '/' ? target : directory_of(path) + target;
  }
  return path;
}

unsigned umask_permissions() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

// A file that exists must be one the user may write, and not a directory;
// its permissions pass to the new file.  A new file gets the umask's.
bool may_replace(PlOutFile& f) {
  struct stat st {};
  if (::stat(f.target.c_str(), &st) != 0) {
    f.permissions = umask_permissions();
    return errno == ENOENT;
  }
  f.permissions = static_cast<unsigned>(st.st_mode) & 0777u;
  return S_ISREG(st.st_mode) && ::access(f.target.c_str(), W_OK) == 0;
}

// An unnamed file needs the /proc link to be given a name when complete.
bool can_link_unnamed() {
  static const bool proc = ::access("/proc/self/fd", X_OK) == 0;
  return proc;
}

int create_temporary(PlOutFile& f) {
  const std::string directory = directory_of(f.target);
#ifdef O_TMPFILE
  if (can_link_unnamed()) {
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      f.temporary.clear();
      return fd;
    }
  }
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    f.temporary = short_temporary_name(directory);
    const int fd = ::open(f.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives the unnamed file a short name beside the file it replaces.
bool link_unnamed(const PlOutFile& f, std::string& linked) {
  const std::string proc = "/proc/self/fd/" + std::to_string(::fileno(f.file));
  for (int attempt = 0; attempt < 100; ++attempt) {
    linked = short_temporary_name(directory_of(f.target));
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, linked.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}
#endif

// Renames a complete temporary file over the file it replaces.
bool rename_into_place(const std::string& temporary, const std::string& target, std::string_view name) {
#ifdef _WIN32
  // rename does not replace an existing file on Windows.
  ::remove(target.c_str());
#endif
  if (std::rename(temporary.c_str(), target.c_str()) == 0) return true;
  report_cannot_replace(name);
  return false;
}

#ifndef _WIN32
// Links a complete unnamed file into place: straight to its name when no
// file is there, over an existing one through a short name and a rename.
bool link_into_place(const PlOutFile& f) {
  const std::string proc = "/proc/self/fd/" + std::to_string(::fileno(f.file));
  if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, f.target.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  std::string linked;
  if (errno != EEXIST || !link_unnamed(f, linked)) {
    report_cannot_replace(f.name);
    return false;
  }
  if (rename_into_place(linked, f.target, f.name)) return true;
  ::unlink(linked.c_str());
  return false;
}
#endif

}  // namespace

bool outfile_open(PlOutFile& f, std::string_view name) {
  f = PlOutFile{};
  f.name.assign(name);
  if (f.name.empty() || f.name.find('\0') != std::string::npos) {
    report_cannot_create(name);
    return false;
  }
  f.target = file_replaced(f.name);
  if (!may_replace(f)) {
    report_cannot_create(name);
    return false;
  }
  const int fd = create_temporary(f);
  if (fd < 0) {
    report_cannot_create(name);
    return false;
  }
#ifndef _WIN32
  ::fchmod(fd, static_cast<mode_t>(f.permissions));
#endif
  f.file = ::fdopen(fd, "wb");
  if (f.file == nullptr) {
    ::close(fd);
    if (!f.temporary.empty()) ::unlink(f.temporary.c_str());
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
  if (std::fflush(f.file) != 0) outfile_failed(f);
  bool in_place = false;
#ifndef _WIN32
  if (f.temporary.empty()) {
    if (!f.failed) in_place = link_into_place(f);
    if (std::fclose(f.file) != 0 && !f.failed) outfile_failed(f);
    f.file = nullptr;
    return in_place;
  }
#endif
  if (std::fclose(f.file) != 0) outfile_failed(f);
  f.file = nullptr;
  if (!f.failed) in_place = rename_into_place(f.temporary, f.target, f.name);
  if (!in_place) ::unlink(f.temporary.c_str());
  return in_place;
}

void outfile_discard(PlOutFile& f) {
  if (f.file == nullptr) return;
  std::fclose(f.file);
  f.file = nullptr;
  if (!f.temporary.empty()) ::unlink(f.temporary.c_str());
}

bool put_in_place(const std::string& temporary, std::string_view name) {
  return rename_into_place(temporary, std::string(name), name);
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
