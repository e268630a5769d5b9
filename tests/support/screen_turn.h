// One program at a time on a shared X server.
//
// Windows of two test programs on one server would cover each other and
// catch each other's synthetic pointer and keys.  So every program that
// shows windows on a shared server for the tests (the window tests, the
// tests that run the demos, the gallery run) first takes the server's
// turn: an exclusive lock on the file /tmp/plt_screen_tests<DISPLAY>.lock,
// held until the program ends.  The system lets go of the lock when the
// program ends, however it ends.  Within one ctest run the resource lock
// "xserver" already keeps such tests apart; the file lock also keeps apart
// two runs (or a run and a gallery) that share a server.
//
// A program that holds the turn for commands it starts (plt_screen_turn,
// below) marks it in the environment: PLT_SCREEN_TURN=<DISPLAY>.  A
// program started under the turn of its own server does not take it again,
// which would wait for ever on its parent.
//
// On Windows (the tests run under Wine, one window test at a time by
// ctest's resource lock) taking the turn does nothing.
#pragma once

#include <string>

// Takes the turn on the server that DISPLAY names; returns at once when the
// program has it already, when DISPLAY is unset (no shared server), or
// when the turn is held for this program by the one that started it.
void screen_take_turn();

// Takes the turn on the server that DISPLAY names for the commands this
// program goes on to run (exec): the lock stays open across exec, and
// PLT_SCREEN_TURN is set.  False, with a message, when the lock cannot be
// taken; true at once without DISPLAY.
bool screen_take_turn_for_commands();
