// What the tests need of the platform under names that differ between
// Linux and Windows: the environment and the process id.
#pragma once

#ifdef _WIN32
#include <process.h>

#include <cstdlib>

// The POSIX calls over the run-time's environment, which getenv reads.
inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && std::getenv(name)) return 0;
  return _putenv_s(name, value);
}
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
inline int process_id() { return _getpid(); }
#else
#include <unistd.h>

inline int process_id() { return static_cast<int>(::getpid()); }
#endif
