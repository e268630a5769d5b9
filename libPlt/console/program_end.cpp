// The few conditions that end the program, and who hears the library's
// messages.  By default a condition that leaves nothing sound to go on
// with writes its message and ends the program, as it always has; a
// program that would rather go on chooses so here: a C++ program has the
// call throw PltError, a program that calls the C entry points (Python
// through ctypes, C) names a handler, and the entry point returns once the
// handler has heard the message.  Either way the call ends before it has
// changed anything more, so PLCLOSE still finishes every file.
#include <cstdlib>
#include <string>

#include "console/console.h"

// Who takes what, for the program's one plotting thread.
struct PlStops {
  bool throws = false;                        // a C++ program asked for PltError
  PltStopHandler stop_handler = nullptr;      // a C caller's ending conditions
  PltMessageHandler message_handler = nullptr;  // a C caller's library messages
};
PlStops PL_STOPS;

PltError::PltError(const std::string& message, int exit_status)
    : std::runtime_error(message), status(exit_status) {}

void plt_throw_on_stop(bool on) { PL_STOPS.throws = on; }

void plt_set_stop_handler(PltStopHandler handler) { PL_STOPS.stop_handler = handler; }

void plt_set_message_handler(PltMessageHandler handler) { PL_STOPS.message_handler = handler; }

bool message_taken_by_handler(std::string_view record) {
  if (PL_STOPS.message_handler == nullptr) return false;
  PL_STOPS.message_handler(std::string(record).c_str());
  return true;
}

void stop_program(std::string_view message, int status, void (*write)(std::string_view),
                  void (*before_exit)()) {
  if (PL_STOPS.stop_handler != nullptr || PL_STOPS.throws) {
    const std::string text(message);
    call_failed(PLT_STOPPED);
    if (PL_STOPS.stop_handler != nullptr) PL_STOPS.stop_handler(text.c_str(), status);
    throw PltError(text, status);
  }
  write(message);
  if (before_exit != nullptr) before_exit();
  std::exit(status);
}

void stop_heard_at_entry(const PltError& error) {
  // A C++ program that asked for exceptions and called through the C entry
  // points (a Fortran program, say) has no one to catch them: the message
  // goes to the console as it would have without the choice.
  if (PL_STOPS.stop_handler == nullptr) console_free(error.what());
}
