// The device table: every output device of libPlt behind one record of
// entry points.  The plot core talks to the devices only through these
// entries and the calls below; it never knows which devices exist, and no
// file above this folder names a device's record.  Adding a device is one
// new file with one PlDeviceOps and, for a file device, one line in the
// table of file endings (devices/device_table.cpp).
//
// The devices form a short list in a fixed order: the screen, PostScript,
// then the file devices in the order they were opened.  A device is drawn
// on while its selection flag is set; the screen's and PostScript's flags
// are the device flags of their records (PL_XWINL.lscreen, PL_PSL.lpsdev),
// which this table sets from the device code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "devices/thinning.h"

#include "core/plot_object.h"

// What PLOPEN hands every device, selected or not, before any is begun.
struct PlOpenRequest {
  float scrnfrac;           // screen fraction, its sign the orientation
  int lunps;                // PostScript file selector
  bool first;               // the first PLOPEN of the program
  float previous_scrnfrac;  // the values of the PLOPEN before (first: 0)
  int previous_lunps;
  // The first PLOPEN, or the fraction moved by more than 0.01: the page is
  // set anew from its sign, and the window is fitted to the new fraction.
  bool new_fraction;
};

// The plot's page as the plot state holds it.
PlPage plot_page();

// Every coordinate is a zoom coordinate in inches, already clipped.  Every
// `self` is the device's own state: nullptr for the screen, whose state is
// its records; the PostScript state bound to the public PostScript records
// for the main PostScript output; a file's state for a file device.  The
// drawing entries (line to color) are there for every device; any other
// entry may be absent where the device has no use for the operation.  The
// tables are written with designated initialisers, so an absent entry reads
// as absent.
struct PlStamp;  // a marker stamped at many points (core/core.h)

struct PlDeviceOps {
  const char* name = nullptr;
  // ---- Plot life
  void (*initialize)(void* self) = nullptr;                         // PLINITIALIZE
  void (*open)(void* self, const PlOpenRequest& request) = nullptr;  // PLOPEN, every device
  // PLOPEN, REPLOT and PLSAVE, selected devices: a page to draw on.
  void (*begin)(void* self, const PlPage& page) = nullptr;
  void (*opened)(void* self) = nullptr;    // PLOPEN, after every selected device has begun
  void (*end_page)(void* self) = nullptr;  // PLEND, and the page ends inside a replay
  void (*flush)(void* self) = nullptr;     // PLFLUSH, the end of a replay, a cursor read
  void (*close)(void* self) = nullptr;     // PLCLOSE, every device without finish_plot
  // PLCLOSE, a file device: its file finished and put in place, as close
  // would, while the device stays, so that a later plot of the same run
  // (PLOTS called again after PLOT(..., 999)) adds its pages to the same
  // file at its next begin.  Its close then frees it.
  void (*finish_plot)(void* self) = nullptr;
  // The program ends without PLCLOSE: the document is finished, as PLCLOSE
  // would finish it.  File devices are finished by their close.
  void (*finish_at_exit)(void* self) = nullptr;
  // ---- Drawing
  void (*line)(void* self, float x1, float y1, float x2, float y2) = nullptr;
  void (*polyline)(void* self, const float x[], const float y[], int n, int ifill) = nullptr;
  void (*pen)(void* self, int ipen) = nullptr;
  void (*pattern)(void* self, int ipat) = nullptr;
  void (*color)(void* self, int icol) = nullptr;
  // The cell (column, row) the device draws a point in, with its own
  // rounding: where present, the connected runs of segments reaching
  // `line` are thinned to it (devices/thinning.h); absent, or false for
  // what the device draws now, every segment reaches the device as drawn.
  bool (*cell)(void* self, float x, float y, long& cx, long& cy) = nullptr;
  // Where the cells are the very positions the device draws at: a kept
  // segment by its points' cells, drawn as `line` draws it, so that no
  // point is placed twice.
  void (*line_at_cells)(void* self, long cx1, long cy1, long cx2, long cy2) = nullptr;
  // A marker whose centre lies at (x, y), drawn whole in the current pen
  // and colour.  Optional: a device without it is sent the fill and the
  // strokes through `polyline` and `line`.
  void (*stamp)(void* self, const PlStamp& stamp, float x, float y) = nullptr;
  // ---- The colour table, every device
  void (*colormap_changed)(void* self) = nullptr;  // the colour table is about to be replaced
  void (*color_defined)(void* self, int k) = nullptr;  // entry k was (re)defined
  // ---- The interactive device: erase, buffers, pointer, window size, colour names
  void (*erase)(void* self) = nullptr;
  void (*buffer)(void* self, int mode) = nullptr;  // PlBuffer
  // False when no window is open to give a position.
  bool (*cursor)(void* self, float& x, float& y, int& key) = nullptr;
  // Resizes the drawing area; true when the plot must be drawn again.
  bool (*resize)(void* self, int nx, int ny) = nullptr;
  // The drawing area in pixels and its pixels per inch, as last measured.
  void (*window_size)(void* self, int& nx, int& ny, float& scale) = nullptr;
  // Light drawing on a dark background.
  bool (*reverse_video)(void* self) = nullptr;
  // A colour name's red, green and blue (0 .. 255), or ir -1 when the name
  // is not known.
  void (*color_name)(void* self, std::string_view name, int& ir, int& ig, int& ib) = nullptr;
};

enum PlBuffer { BUFFER_DRAW_TO_SCREEN = 0, BUFFER_DRAW_TO_BUFFER = 1, BUFFER_SHOW = 2 };

// A file device: opened on a file name, one file (or one numbered file a
// page), finished and put in place by its close entry.
struct PlFileDeviceOps {
  const char* ending = nullptr;  // ".pdf", lower case
  const PlDeviceOps* ops = nullptr;  // absent where the format is not built in
  // The device's state for a new file, or nullptr after a message.
  void* (*open_file)(std::string_view name) = nullptr;
  // One file a page, numbered from the second page on (fig000.svg, ...).
  bool file_a_page = false;
};

// The devices, screen and PostScript first, are the plot's (DeviceState,
// devices/device_state.h).  Every dispatch of the core walks its list.
// The file device for a file name's ending (case ignored), nullptr when the
// ending names none.
const PlFileDeviceOps* file_device_for(std::string_view name);
// Opens a file device on `name` and appends it to the list, selected; its
// position, or -1 after a message when the name has no known ending, the
// list is full or the file cannot be made.
// Messages begin with `who`, the call or variable that asked.
int add_file_device(std::string_view name, std::string_view who);
// Closes the file devices from position `from` onward (their files are
// finished and put in place) and removes them from the list.
void remove_file_devices(int from);
// True when a file device of the list writes the file `name` names (by
// its path, symbolic links followed).
bool file_device_writes(std::string_view name);
// True when `name` leads to a file this plot is writing: the main
// PostScript file while it is open, or a file device's (a page file of
// one that writes a file a page among them).
bool is_open_output(std::string_view name);
// The files every plot writes, so that two plots never write one: true
// when no other plot writes the file `name` names, which this plot then
// holds until it lets it go; false after a message that begins with `who`.
bool hold_output_file(std::string_view name, std::string_view who);
void let_go_output_file(std::string_view name);
// Every file this plot holds let go: the plot is being freed.
void let_go_every_file();
// True when `name` leads to the main PostScript file: the one open, or
// the one this plot's first page on PostScript opens.
bool names_main_output(std::string_view name);
// True when two names lead to one file.
bool same_file_name(std::string_view a, std::string_view b);
// Selects or deselects the file devices from position `from` onward;
// those PLCLOSE finished stay out until a later plot takes them up again.
void select_file_devices(int from, bool on);
// A later PLOPEN of the run: the file devices PLCLOSE finished that are
// among `names` go on into the new plot, selected, adding their pages to
// their files; the others are closed and leave the list.
void take_up_finished_file_devices(const std::vector<std::string>& names);

// The devices of the library itself.
extern const PlDeviceOps GW_DEVICE;  // devices/screen.cpp
extern const PlDeviceOps PS_DEVICE;  // devices/postscript.cpp
// The main PostScript output's state is the plot's (ps_main(), bound to
// the plot's PostScript records); each PostScript copy (PLSAVE,
// KESTREL_OUTPUT) owns another.
extern const PlFileDeviceOps PS_FILE_DEVICE;  // devices/postscript.cpp
extern const PlFileDeviceOps PDF_FILE_DEVICE;  // devices/pdf.cpp
extern const PlFileDeviceOps SVG_FILE_DEVICE;  // devices/svg.cpp
extern const PlFileDeviceOps PNG_FILE_DEVICE;  // devices/png.cpp

// ---- Selection ---------------------------------------------------------------------
// The device code of PLOPEN and REPLOT: 1 screen, 2 PostScript, 3 both,
// 4 colour PostScript, 5 screen and colour PostScript, 0 or less none.
// The file devices keep their selection.  Each plot draws on a window of
// its own.
void select_devices(int idev);
// REPLOT after PLCLOSE (or before the first PLOPEN): the PostScript
// document is finished (or not yet chosen), and its file may hold a plot
// the user keeps; a replay would begin it anew over its name.  PostScript
// sits the replay out; true when it had been selected.
bool deselect_finished_document();
// Which devices are selected, kept across PLSAVE, which draws on its new
// file only.
struct PlSelection {
  bool screen, postscript, postscript_color;
  bool on[MaxDevices];
  int count;
};
PlSelection saved_selection();
void restore_selection(const PlSelection& saved);
// Only the device at position `at` is selected.
void select_only(int at);

// A program may end without PLCLOSE: by returning from main, by a Fortran
// STOP, or by one of the library's own messages that end it.  Every open
// document is finished then (PostScript's open page ended and its trailer
// written, every file device's file finished and put in place), so that
// the files the user finds are complete.  Registered once, at the first
// PLOPEN or the first file a device opens; calling it again does nothing.
void finish_documents_at_exit();

// ---- Dispatch: one place per operation --------------------------------------------
// Drawing and page operations go to the selected devices, in list order;
// initialize, open, close and the colour table's changes to every device.
void devices_initialize();
void devices_open(const PlOpenRequest& request);
// Every selected device begins a page: the plot's page, as PLOPEN set it.
void devices_begin();
void devices_opened();
void devices_end_page();
void devices_flush();
void devices_close();
void devices_pen(int ipen);
void devices_pattern(int ipat);
void devices_color(int icol);
void devices_colormap_changed();
void devices_color_defined(int k);
void devices_erase();
void devices_polyline(const float x[], const float y[], int n, int ifill);
void devices_stamp(const PlStamp& stamp, float x, float y);

// Every segment of the road passes here.  A device that names its cells
// and draws a solid line gets it through thinning (devices/thinning.h);
// every other device gets it as drawn.
inline void devices_line(float x1, float y1, float x2, float y2) {
  PlDeviceList& list = device_list();
  for (int d = 0; d < list.count; ++d) {
    PlDevice& dev = list.devices[d];
    if (!*dev.selected) continue;
    if (dev.thin_wanted && !dev.dashed)
      thin_segment(dev.thin, dev.ops->cell, dev.ops->line, dev.ops->line_at_cells, dev.self, x1, y1, x2, y2);
    else
      dev.ops->line(dev.self, x1, y1, x2, y2);
  }
}
// Every device's pending run handed on whole: done before any other
// operation reaches the devices, so that each sees its segments in the
// order they were drawn.
void devices_settle();

// Buffer switches go to every device that has buffers.
void devices_buffer(int mode);

// ---- The interactive device ------------------------------------------------------------
// The first device with a pointer, selected or not (a window stays open
// under a plot drawn on PostScript only).  Each call below does nothing,
// or gives the answer of a device that has never shown anything, when
// there is none.
const PlDevice* interactive_device();
// Waits for a key or button and gives its position (zoom coordinates) and
// key; false, the arguments left as they are, when no window can deliver one.
bool interactive_cursor(float& x, float& y, int& key);
// The drawing area given a pixel size; true when the plot must be drawn
// again.
bool interactive_resize(int nx, int ny);
// The window closed (before the program stops, so that its thread has
// ended before the program's exit runs).
void interactive_close();
// The drawing area in pixels and its pixels per inch, as last measured;
// 0, 0, 0 when there is no interactive device.
void interactive_window_size(int& nx, int& ny, float& scale);
bool interactive_reverse_video();
// A colour name's red, green and blue from the interactive device's colour
// names; (-1, 0, 0) when it cannot tell.
void interactive_color_name(std::string_view name, int& ir, int& ig, int& ib);
