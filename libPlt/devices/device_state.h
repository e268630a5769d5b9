// The device table's state of one plot: its list of devices (each with its
// run held for thinning), the names its file devices write and which of
// them PLCLOSE finished; and the page and attribute records that every
// device's state holds.
#pragma once

#include <string>

#include "devices/thinning.h"

// The page a device begins: the plot's page in inches (PL_PLOTR.xpage,
// ypage) and its orientation (PL_PLOTI.landscape is 1).
struct PlPage {
  float xpage;
  float ypage;
  bool landscape;
};

// Pen, pattern and colour last given to a device (devices/page.h).
struct PlPageAttributes {
  int pen = 1;
  int pat = -1;
  int color = 1;
  bool color_set = false;
};

struct PlDeviceOps;

struct PlDevice {
  const PlDeviceOps* ops;
  void* self;
  bool* selected;  // the owner's device flag, or `on` for a file device
  bool on;
  // The run of segments on its way to the device, and whether it may be
  // thinned: the device names its cells and thinning is wanted (chosen as
  // the device is opened and at each page's begin), and the pattern last
  // given to the device is solid.
  ThinRun thin{};
  bool thin_wanted = false;
  bool dashed = false;
};

// The devices, screen and PostScript first, then the file devices in the
// order they were opened.  Every dispatch of the core walks this list.
constexpr int MaxDevices = 12;
constexpr int FirstFileDevice = 2;  // position of the first file device
struct PlDeviceList {
  PlDevice devices[MaxDevices];
  int count;
};

struct DeviceState {
  PlDeviceList list;
  // The names the file devices were opened on, by position in the list,
  // made absolute, so that a finished file kept for a later plot is told
  // apart from a file of that name in another directory.
  std::string file_names[MaxDevices];
  // The file devices whose file PLCLOSE finished, by position.
  bool file_finished[MaxDevices] = {};
};
