// The device table's state of one plot: its list of devices and the names
// its file devices write; and the page and attribute records that every
// device's state holds.
#pragma once

#include <string>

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
  // The names the file devices were opened on, by position in the list.
  std::string file_names[MaxDevices];
};
