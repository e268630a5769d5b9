// The device table: every output device of libPlt behind one record of
// entry points.  The plot core talks to the devices only through these
// entries; it never knows which devices exist.  Adding a device is one new
// file with one PlDeviceOps and, for a file device, one line in the table
// of file endings (devices/device_table.cpp).
//
// The devices form a short list in a fixed order: the screen, PostScript,
// then the file devices in the order they were opened.  A device is drawn
// on while its selection flag is set; the screen's and PostScript's flags
// are the device flags of their records (PL_XWINL.lscreen, PL_PSL.lpsdev),
// which the plot core sets from the device code.
#pragma once

#include <string_view>

// What PLOPEN hands every device, selected or not, before any is begun.
struct PlOpenRequest {
  float scrnfrac;           // screen fraction, its sign the orientation
  int lunps;                // PostScript file selector
  bool first;               // the first PLOPEN of the program
  float previous_scrnfrac;  // the values of the PLOPEN before (first: 0)
  int previous_lunps;
};

// Every coordinate is a zoom coordinate in inches, already clipped.  Every
// `self` is the device's own state: nullptr for the screen and the main
// PostScript device, whose state is their records; a file's state for a
// file device.  The drawing entries (line to color) are there for every
// device; any other entry may be nullptr where the device has no use for
// the operation.
struct PlDeviceOps {
  const char* name;
  // ---- Plot life
  void (*initialize)(void* self);                         // PLINITIALIZE
  void (*open)(void* self, const PlOpenRequest& request);  // PLOPEN, every device
  void (*begin)(void* self);      // PLOPEN and REPLOT, selected devices: a page to draw on
  void (*opened)(void* self);     // PLOPEN, after every selected device has begun
  void (*end_page)(void* self);   // PLEND, and the page ends inside a replay
  void (*flush)(void* self);      // PLFLUSH, the end of a replay, a cursor read
  void (*close)(void* self);      // PLCLOSE, every device
  // ---- Drawing
  void (*line)(void* self, float x1, float y1, float x2, float y2);
  void (*polyline)(void* self, const float x[], const float y[], int n, int ifill);
  void (*pen)(void* self, int ipen);
  void (*pattern)(void* self, int ipat);
  void (*color)(void* self, int icol);
  void (*colormap_changed)(void* self);  // the colour table was replaced
  // ---- The interactive device: erase, buffers, pointer and window size
  void (*erase)(void* self);
  void (*buffer)(void* self, int mode);  // PlBuffer
  void (*cursor)(void* self, float& x, float& y, int& key);
  // Resizes the drawing area; true when the plot must be drawn again.
  bool (*resize)(void* self, int nx, int ny);
};

enum PlBuffer { BUFFER_DRAW_TO_SCREEN = 0, BUFFER_DRAW_TO_BUFFER = 1, BUFFER_SHOW = 2 };

struct PlDevice {
  const PlDeviceOps* ops;
  void* self;
  bool* selected;  // the owner's device flag, or `on` for a file device
  bool on;
};

// A file device: opened on a file name, one file (or one numbered file a
// page), finished and put in place by its close entry.
struct PlFileDeviceOps {
  const char* ending;  // ".pdf", lower case
  const PlDeviceOps* ops;
  // The device's state for a new file, or nullptr after a message.
  void* (*open_file)(std::string_view name);
};

// The devices, screen and PostScript first.  Every dispatch of the core
// walks this list.
constexpr int MaxDevices = 12;
struct PlDeviceList {
  PlDevice devices[MaxDevices];
  int count;
};
extern PlDeviceList PL_DEVICES;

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
// True when two names lead to one file.
bool same_file_name(std::string_view a, std::string_view b);
// Selects or deselects the file devices from position `from` onward.
void select_file_devices(int from, bool on);
// Position of the first file device (after the screen and PostScript).
constexpr int FirstFileDevice = 2;

// The devices of the library itself.
extern const PlDeviceOps GW_DEVICE;  // devices/screen.cpp
extern const PlDeviceOps PS_DEVICE;  // devices/postscript.cpp
extern const PlFileDeviceOps PS_FILE_DEVICE;  // devices/postscript.cpp
extern const PlFileDeviceOps PDF_FILE_DEVICE;  // devices/pdf.cpp
extern const PlFileDeviceOps SVG_FILE_DEVICE;  // devices/svg.cpp
extern const PlFileDeviceOps PNG_FILE_DEVICE;  // devices/png.cpp

// ---- Dispatch: one place per operation --------------------------------------------
// Drawing and page operations go to the selected devices, in list order;
// initialize, open, close and a new colour map to every device.
void devices_initialize();
void devices_open(const PlOpenRequest& request);
void devices_begin();
void devices_opened();
void devices_end_page();
void devices_flush();
void devices_close();
void devices_pen(int ipen);
void devices_pattern(int ipat);
void devices_color(int icol);
void devices_colormap_changed();
void devices_erase();
void devices_polyline(const float x[], const float y[], int n, int ifill);

// Every segment of the road passes here.
inline void devices_line(float x1, float y1, float x2, float y2) {
  for (int d = 0; d < PL_DEVICES.count; ++d) {
    const PlDevice& dev = PL_DEVICES.devices[d];
    if (*dev.selected) dev.ops->line(dev.self, x1, y1, x2, y2);
  }
}

// The interactive device: the first one with a pointer, selected or not
// (a window stays open under a plot drawn on PostScript only).  nullptr
// when there is none.
const PlDevice* pointer_device();
// Buffer switches go to every device that has buffers.
void devices_buffer(int mode);
