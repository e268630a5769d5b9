// The PostScript device's state of one output: the main output of a plot
// (bound to the plot's PostScript records; plot 1's are the public
// PL_PSC, PL_PSR, PL_PSI, PL_PSL) or a copy (PLSAVE of a .ps name,
// KESTREL_OUTPUT), which owns its records.
#pragma once

#include <memory>
#include <string>

#include "console/console.h"
#include "devices/device_state.h"
#include "plt_records.h"

// The unit of the main output when no other is chosen.
constexpr int PsDefaultUnit = 80;

// The records of a PostScript copy of the plot, which are not the plot's.
struct PsRecords {
  PlPsC c{};
  PlPsR r{};
  PlPsI i{};
  PlPsL l{};
};

// One PostScript output: its four records and what the device keeps beside
// them.  Every routine of the device works on the state it is handed.
struct PsState {
  PlPsC& c;
  PlPsR& r;
  PlPsI& i;
  PlPsL& l;
  // Unit chosen by the last PS_SETUP.  PS_CLOSE gives up the unit of a file
  // it closed (ipsunit -1); a later PS_OPEN without a new PS_SETUP opens a
  // fresh file on this unit instead of writing into a unit that is not open.
  int chosen_unit = PsDefaultUnit;
  // The page the last page was begun on; a page begun by drawing after the
  // end of a page is begun on it again.
  PlPage page{11.0f, 8.5f, true};
  // Pen, pattern and colour last given, for a page begun by drawing after
  // the end of a page (continue_page).
  PlPageAttributes attributes{};
  // A copy of the plot is written into a file that is put in place when
  // complete, while its records and messages name the final file (`out`
  // keeps the whole name, which psfile may cut); not open for the main
  // output.
  PlOutFile out{};
  // Whether the last file PS_CLOSE closed was complete (every write made).
  bool closed_complete = false;
  // The file of its own this output last finished complete and in place,
  // by the name it was opened on; a later plot of the run that opens the
  // same name takes it up again and adds its pages ("Appending").  Empty
  // when there is none.
  std::string finished{};
  // A copy's own records; none for the main output.
  std::unique_ptr<PsRecords> own_records{};
  // One record buffer, reused so that drawing allocates nothing per record.
  std::string rec{};
  // The file the main output holds against the other plots (nothing for a
  // copy, whose file the device table holds, or a unit of the program's).
  std::string held_file{};
};
