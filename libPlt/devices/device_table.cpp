// The device list and the dispatch of every device operation: the one
// place where the plot core meets the devices.
#include "devices/device_table.h"

#include <cctype>
#include <filesystem>
#include <iterator>
#include <string>

#include "core/road.h"
#include "console/console.h"

PlDeviceList PL_DEVICES = {{{&GW_DEVICE, nullptr, &PL_XWINL.lscreen, false},
                            {&PS_DEVICE, nullptr, &PL_PSL.lpsdev, false}},
                           FirstFileDevice};

namespace {

// The file formats, by the ending of the file name.
const PlFileDeviceOps* const file_devices[] = {&PS_FILE_DEVICE, &PDF_FILE_DEVICE, &SVG_FILE_DEVICE,
                                               &PNG_FILE_DEVICE};

bool ends_with_folded(std::string_view name, std::string_view ending) {
  if (name.size() <= ending.size()) return false;
  const std::string_view tail = name.substr(name.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != ending[i]) return false;
  return true;
}

// The names the file devices were opened on, by position in the list.
std::string file_device_names[MaxDevices];

template <typename Entry>
void to_every_device(Entry entry) {
  for (int d = 0; d < PL_DEVICES.count; ++d) entry(PL_DEVICES.devices[d]);
}

// The selected devices only, in list order.
template <typename Entry>
void to_selected(Entry entry) {
  for (int d = 0; d < PL_DEVICES.count; ++d)
    if (*PL_DEVICES.devices[d].selected) entry(PL_DEVICES.devices[d]);
}

}  // namespace

const PlFileDeviceOps* file_device_for(std::string_view name) {
  for (const PlFileDeviceOps* f : file_devices)
    if (ends_with_folded(name, f->ending)) return f;
  return nullptr;
}

int add_file_device(std::string_view name, std::string_view who) {
  const PlFileDeviceOps* format = file_device_for(name);
  if (format == nullptr) {
    std::string rec(who);
    rec += ": unknown file type, nothing written: ";
    rec += name;
    console_free(rec);
    rec = "  (the name must end in ";
    for (const PlFileDeviceOps* f : file_devices) {
      if (f != file_devices[0]) rec += f == file_devices[std::size(file_devices) - 1] ? " or " : ", ";
      rec += f->ending;
    }
    rec += ")";
    console_free(rec);
    return -1;
  }
  if (PL_DEVICES.count >= MaxDevices) {
    std::string rec(who);
    rec += ": too many output files open at once, nothing written: ";
    rec += name;
    console_free(rec);
    return -1;
  }
  void* self = format->open_file(name);
  if (self == nullptr) return -1;
  const int at = PL_DEVICES.count++;
  file_device_names[at].assign(name);
  PlDevice& dev = PL_DEVICES.devices[at];
  dev.ops = format->ops;
  dev.self = self;
  dev.on = true;
  dev.selected = &dev.on;
  return at;
}

void remove_file_devices(int from) {
  if (from < FirstFileDevice) from = FirstFileDevice;
  for (int d = PL_DEVICES.count - 1; d >= from; --d) {
    PlDevice& dev = PL_DEVICES.devices[d];
    dev.ops->close(dev.self);
    dev = PlDevice{};
    file_device_names[d].clear();
  }
  if (PL_DEVICES.count > from) PL_DEVICES.count = from;
}

// Two names of one file: the same path once made absolute and rid of
// symbolic links (a name whose file does not exist yet still has its
// directory resolved).
bool same_file_name(std::string_view a, std::string_view b) {
  std::error_code ec_a, ec_b;
  const std::filesystem::path pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec_a), ec_a);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec_b), ec_b);
  if (ec_a || ec_b) return a == b;
  return pa == pb;
}

bool file_device_writes(std::string_view name) {
  for (int d = FirstFileDevice; d < PL_DEVICES.count; ++d)
    if (same_file_name(file_device_names[d], name)) return true;
  return false;
}

void select_file_devices(int from, bool on) {
  if (from < FirstFileDevice) from = FirstFileDevice;
  for (int d = from; d < PL_DEVICES.count; ++d) PL_DEVICES.devices[d].on = on;
}

// ---- Dispatch -----------------------------------------------------------------------

void devices_initialize() {
  to_every_device([](const PlDevice& d) { if (d.ops->initialize) d.ops->initialize(d.self); });
}

void devices_open(const PlOpenRequest& request) {
  to_every_device([&](const PlDevice& d) { if (d.ops->open) d.ops->open(d.self, request); });
}

// A file device's close finishes its file and frees its state: it leaves
// the list.
void devices_close() {
  to_every_device([](const PlDevice& d) { if (d.ops->close) d.ops->close(d.self); });
  for (int d = FirstFileDevice; d < PL_DEVICES.count; ++d) {
    PL_DEVICES.devices[d] = PlDevice{};
    file_device_names[d].clear();
  }
  if (PL_DEVICES.count > FirstFileDevice) PL_DEVICES.count = FirstFileDevice;
}

void devices_colormap_changed() {
  to_every_device([](const PlDevice& d) {
    if (d.ops->colormap_changed) d.ops->colormap_changed(d.self);
  });
}

void devices_buffer(int mode) {
  to_every_device([=](const PlDevice& d) { if (d.ops->buffer) d.ops->buffer(d.self, mode); });
}

const PlDevice* pointer_device() {
  for (int d = 0; d < PL_DEVICES.count; ++d)
    if (PL_DEVICES.devices[d].ops->cursor) return &PL_DEVICES.devices[d];
  return nullptr;
}

void devices_begin() {
  to_selected([](const PlDevice& d) { if (d.ops->begin) d.ops->begin(d.self); });
}
void devices_opened() {
  to_selected([](const PlDevice& d) { if (d.ops->opened) d.ops->opened(d.self); });
}
void devices_end_page() {
  to_selected([](const PlDevice& d) { if (d.ops->end_page) d.ops->end_page(d.self); });
}
void devices_flush() {
  to_selected([](const PlDevice& d) { if (d.ops->flush) d.ops->flush(d.self); });
}
void devices_erase() {
  to_selected([](const PlDevice& d) { if (d.ops->erase) d.ops->erase(d.self); });
}
void devices_pen(int ipen) {
  to_selected([=](const PlDevice& d) { d.ops->pen(d.self, ipen); });
}
void devices_pattern(int ipat) {
  to_selected([=](const PlDevice& d) { d.ops->pattern(d.self, ipat); });
}
void devices_color(int icol) {
  to_selected([=](const PlDevice& d) { d.ops->color(d.self, icol); });
}
void devices_polyline(const float x[], const float y[], int n, int ifill) {
  to_selected([&](const PlDevice& d) { d.ops->polyline(d.self, x, y, n, ifill); });
}
