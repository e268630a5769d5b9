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
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <pthread.h>
#endif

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

// The output files open in this process, so that a child of fork can tell
// them its parent's.  Every plot's files are on it, so threads drawing
// different plots add to it and take from it at once: under its lock.
// Fork, from any thread, runs its handlers in the forking thread: the lock
// is taken before the fork and given back on both sides after it, so the
// child never finds it held by a thread it does not have.
// Never destroyed: the finish at exit closes files after static objects
// made later than its registration are gone.
std::vector<PlOutFile*>& open_files() {
  static auto* files = new std::vector<PlOutFile*>;
  return *files;
}
std::mutex& open_files_lock() {
  static auto* lock = new std::mutex;
  return *lock;
}

void forget_open(PlOutFile& f) {
  const std::lock_guard<std::mutex> hold(open_files_lock());
  auto& files = open_files();
  files.erase(std::remove(files.begin(), files.end(), &f), files.end());
}

void remember_open(PlOutFile& f) {
  const std::lock_guard<std::mutex> hold(open_files_lock());
  auto& files = open_files();
  files.erase(std::remove(files.begin(), files.end(), &f), files.end());
  files.push_back(&f);
}

#ifndef _WIN32
// Before the fork: the lists of open files and of units held still.
void before_fork() {
  units_before_fork();
  open_files_lock().lock();
}

void after_fork_in_parent() {
  open_files_lock().unlock();
  units_after_fork();
}

// In the child: each file of the parent's gets /dev/null under its
// descriptor, so that nothing the child writes or flushes (its exit
// flushes every stream) reaches it, and is marked the parent's.
void mark_parents_files() {
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (PlOutFile* f : open_files()) {
    if (f->file == nullptr) continue;
    if (nowhere >= 0) ::dup2(nowhere, ::fileno(f->file));
    f->foreign = true;
  }
  if (nowhere >= 0) ::close(nowhere);
  units_forked();
  open_files_lock().unlock();
  units_after_fork();
}
#endif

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

void report_cannot_create(std::string_view name) {
  call_failed(PLT_FILE_FAILED);
  std::string rec = "*** Cannot create file ";
  rec += name;
  console_free(rec);
}

void report_cannot_replace(std::string_view name) {
  call_failed(PLT_FILE_FAILED);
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
  thread_local std::mt19937 random{std::random_device{}()};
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
    const int fd = open_named_descriptor(f.temporary, O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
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
  f.owner = static_cast<long>(st.st_uid);
  f.group = static_cast<long>(st.st_gid);
  return S_ISREG(st.st_mode) && ::access(f.target.c_str(), W_OK) == 0;
}

// The new file takes the replaced one's owner and group where the system
// allows it (root: both; the owner: a group it belongs to); else it stays
// the writer's, as a new file is.
void keep_owner(const PlOutFile& f, int fd) {
  if (f.owner < 0) return;
  if (::fchown(fd, static_cast<uid_t>(f.owner), static_cast<gid_t>(f.group)) == 0) return;
  if (::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(f.group)) == 0) return;
}

// A directory that takes no new file (not writable) still lets a writable
// file in it be written: in place, as a plain write would (the caller cuts
// it: to nothing, or to what a file taken up again keeps).
int open_in_place(PlOutFile& f) {
  if (errno != EACCES && errno != EPERM && errno != EROFS) return -1;
  if (f.owner < 0) return -1;
  const int fd = ::open(f.target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    f.direct = true;
    f.temporary.clear();
  }
  return fd;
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
  // One step that replaces an existing file, as rename does elsewhere; a
  // file the system will not replace (held open by a viewer, say) keeps
  // its older contents, and the console says why.
  std::wstring from, to;
  const bool wide = wide_name(temporary, from) && wide_name(target, to);
  const BOOL moved = wide ? MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)
                          : MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (moved) return true;
  const DWORD error = GetLastError();
  report_cannot_replace(name);
  console_free("*** " + system_reason(error) + "; the older " + std::string(name) + " is kept");
  return false;
#else
  if (std::rename(temporary.c_str(), target.c_str()) == 0) return true;
  report_cannot_replace(name);
  return false;
#endif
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

namespace {

// Opens the file that will replace `name`; a file written in place is cut
// to its first `keep` bytes and written on from there.
bool open_replacing(PlOutFile& f, std::string_view name, std::uint64_t keep) {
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
  int fd = create_temporary(f);
#ifndef _WIN32
  if (fd < 0) fd = open_in_place(f);
#endif
  if (fd < 0) {
    report_cannot_create(name);
    return false;
  }
#ifndef _WIN32
  if (!f.direct) {
    ::fchmod(fd, static_cast<mode_t>(f.permissions));
    keep_owner(f, fd);
  } else if (::ftruncate(fd, static_cast<off_t>(keep)) != 0 ||
             ::lseek(fd, static_cast<off_t>(keep), SEEK_SET) < 0) {
    ::close(fd);
    report_cannot_create(name);
    return false;
  }
#else
  (void)keep;
#endif
  f.file = ::fdopen(fd, "wb");
  if (f.file == nullptr) {
    ::close(fd);
    if (!f.temporary.empty()) remove_named_file(f.temporary);
    report_cannot_create(name);
    return false;
  }
  leave_parents_files_at_fork();
  remember_open(f);
  return true;
}

}  // namespace

bool outfile_open(PlOutFile& f, std::string_view name) { return open_replacing(f, name, 0); }

void leave_parents_files_at_fork() {
#ifndef _WIN32
  static const bool set_up = ::pthread_atfork(before_fork, after_fork_in_parent, mark_parents_files) == 0;
  (void)set_up;
#endif
}

void outfile_write(PlOutFile& f, const void* data, std::size_t n) {
  if (f.file == nullptr || f.failed || n == 0) return;
  if (std::fwrite(data, 1, n, f.file) != n) outfile_failed(f);
}

void outfile_failed(PlOutFile& f) {
  if (f.failed) return;
  f.failed = true;
  call_failed(PLT_FILE_FAILED);
  console_free("*** Write error on file " + f.name);
}

namespace {
bool close_into_place(PlOutFile& f);
}  // namespace

bool outfile_close(PlOutFile& f) {
  if (f.file == nullptr) return false;
  forget_open(f);
  if (f.foreign) {
    outfile_discard(f);
    return false;
  }
  const bool in_place = close_into_place(f);
  // A file told failed while written is not in place now either.
  if (!in_place) call_failed(PLT_FILE_FAILED);
  return in_place;
}

namespace {

bool close_into_place(PlOutFile& f) {
  if (std::fflush(f.file) != 0) outfile_failed(f);
  bool in_place = false;
  if (f.direct) {
    if (std::fclose(f.file) != 0) outfile_failed(f);
    f.file = nullptr;
    return !f.failed;
  }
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
  if (!in_place) remove_named_file(f.temporary);
  return in_place;
}

}  // namespace

void outfile_discard(PlOutFile& f) {
  if (f.file == nullptr) return;
  forget_open(f);
  std::fclose(f.file);
  f.file = nullptr;
  // The parent's temporary file is the parent's to remove.
  if (!f.temporary.empty() && !f.foreign) remove_named_file(f.temporary);
}

bool outfile_resume(PlOutFile& f, std::string_view name, std::uint64_t keep) {
  const std::string finished(name);
  std::FILE* in = open_named_file(finished, "rb");
  if (in == nullptr || !open_replacing(f, finished, keep)) {
    if (in != nullptr) std::fclose(in);
    call_failed(PLT_FILE_FAILED);
    console_free("*** Cannot append to file " + finished);
    return false;
  }
  char block[64 * 1024];
  // A file written in place already holds what it keeps.
  std::uint64_t left = f.direct ? 0 : keep;
  while (left > 0 && !f.failed) {
    const std::size_t want = left < sizeof block ? static_cast<std::size_t>(left) : sizeof block;
    const std::size_t got = std::fread(block, 1, want, in);
    if (got == 0) break;
    outfile_write(f, block, got);
    left -= got;
  }
  std::fclose(in);
  // Out of the stream before anything else writes through the descriptor.
  if (left == 0 && std::fflush(f.file) != 0) outfile_failed(f);
  if (left > 0 || f.failed) {
    outfile_discard(f);
    call_failed(PLT_FILE_FAILED);
    console_free("*** Cannot append to file " + finished);
    return false;
  }
  return true;
}

bool put_in_place(const std::string& temporary, std::string_view name) {
  return rename_into_place(temporary, std::string(name), name);
}

void forget_file_failure() {
  errno = 0;
#ifdef _WIN32
  _doserrno = 0;
#endif
}

// Windows' run-time keeps the system's own error beside errno, whose
// words are the C library's ("Permission denied" for a file another
// program holds open).
void report_cannot_open(std::string_view name) {
  const int error = errno;
  std::string rec = "*** Cannot open file ";
  rec += name;
  console_free(rec);
  if (error == 0) return;
#ifdef _WIN32
  if (_doserrno != 0) return console_free("*** " + system_reason(static_cast<DWORD>(_doserrno)));
#endif
  console_free(std::string("*** ") + std::strerror(error));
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
