// The device list and the dispatch of every device operation: the one
// place where the plot core meets the devices.
#include "devices/device_table.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "console/console.h"
#include "plt_records.h"

PlDeviceList PL_DEVICES = {{{&GW_DEVICE, nullptr, &PL_XWINL.lscreen, false},
                            {&PS_DEVICE, &PS_MAIN, &PL_PSL.lpsdev, false}},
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
  devices_settle();
  for (int d = 0; d < PL_DEVICES.count; ++d) entry(PL_DEVICES.devices[d]);
}

// The selected devices only, in list order.
template <typename Entry>
void to_selected(Entry entry) {
  devices_settle();
  for (int d = 0; d < PL_DEVICES.count; ++d)
    if (*PL_DEVICES.devices[d].selected) entry(PL_DEVICES.devices[d]);
}

// Thinning is chosen as a device is opened and as each page begins.
void choose_thinning(PlDevice& dev) { dev.thin_wanted = dev.ops->cell != nullptr && thinning_wanted(); }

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
  dev.thin = ThinRun{};
  dev.dashed = false;
  choose_thinning(dev);
  return at;
}

void remove_file_devices(int from) {
  devices_settle();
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

bool is_open_output(std::string_view name) {
  if (PL_PSL.lpsopen && PL_PSI.ipsunit > 0) {
    const std::string main_file = unit_filename(PL_PSI.ipsunit);
    if (!main_file.empty() && same_file_name(main_file, name)) return true;
  }
  return file_device_writes(name);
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

// ---- Selection -----------------------------------------------------------------------

void select_devices(int idev) {
  PL_XWINL.lscreen = idev == 1 || idev == 3 || idev == 5;
  PL_PSL.lpsdev = idev >= 2;
  PL_PSL.lpscolor = idev >= 4;
}

bool deselect_finished_document() {
  if (!PL_PSL.lpsdev) return false;
  PL_PSL.lpsdev = false;
  return true;
}

PlSelection saved_selection() {
  PlSelection saved{PL_XWINL.lscreen, PL_PSL.lpsdev, PL_PSL.lpscolor, {}, PL_DEVICES.count};
  for (int d = FirstFileDevice; d < PL_DEVICES.count; ++d) saved.on[d] = PL_DEVICES.devices[d].on;
  return saved;
}

// The files opened since the selection was saved are gone again by then.
void restore_selection(const PlSelection& saved) {
  PL_XWINL.lscreen = saved.screen;
  PL_PSL.lpsdev = saved.postscript;
  PL_PSL.lpscolor = saved.postscript_color;
  for (int d = FirstFileDevice; d < PL_DEVICES.count && d < saved.count; ++d)
    PL_DEVICES.devices[d].on = saved.on[d];
}

void select_only(int at) {
  PL_XWINL.lscreen = false;
  PL_PSL.lpsdev = false;
  select_file_devices(FirstFileDevice, false);
  select_file_devices(at, true);
}

// ---- The end of the program ------------------------------------------------------------

namespace {

void finish_every_document() {
  to_every_device([](const PlDevice& d) { if (d.ops->finish_at_exit) d.ops->finish_at_exit(d.self); });
  remove_file_devices(FirstFileDevice);
}

}  // namespace

// The unit table is made first, if it is not there yet (any question about
// a unit makes it), so that the finish runs before the table closes its
// units at exit.
void finish_documents_at_exit() {
  static const bool registered = (UNIT_IS_OPEN(0), std::atexit(finish_every_document) == 0);
  (void)registered;
}

// ---- Dispatch -----------------------------------------------------------------------

void devices_settle() {
  for (int d = 0; d < PL_DEVICES.count; ++d) {
    PlDevice& dev = PL_DEVICES.devices[d];
    if (dev.thin.open) thin_settle(dev.thin, dev.ops->line, dev.ops->line_at_cells, dev.self);
  }
}

void devices_initialize() {
  to_every_device([](const PlDevice& d) { if (d.ops->initialize) d.ops->initialize(d.self); });
}

void devices_open(const PlOpenRequest& request) {
  finish_documents_at_exit();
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

void devices_color_defined(int k) {
  to_every_device([=](const PlDevice& d) { if (d.ops->color_defined) d.ops->color_defined(d.self, k); });
}

void devices_buffer(int mode) {
  to_every_device([=](const PlDevice& d) { if (d.ops->buffer) d.ops->buffer(d.self, mode); });
}

PlPage plot_page() { return {PL_PLOTR.xpage, PL_PLOTR.ypage, PL_PLOTI.landscape == 1}; }

void devices_begin() {
  const PlPage page = plot_page();
  to_selected([&](PlDevice& d) {
    choose_thinning(d);
    if (d.ops->begin) d.ops->begin(d.self, page);
  });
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
// A dashed line's phase follows the path's length: dashes pass unthinned.
void devices_pattern(int ipat) {
  to_selected([=](PlDevice& d) {
    d.dashed = !(ipat == 0 || ipat == -1);
    d.ops->pattern(d.self, ipat);
  });
}
void devices_color(int icol) {
  to_selected([=](const PlDevice& d) { d.ops->color(d.self, icol); });
}
void devices_polyline(const float x[], const float y[], int n, int ifill) {
  to_selected([&](const PlDevice& d) { d.ops->polyline(d.self, x, y, n, ifill); });
}

// ---- The interactive device ------------------------------------------------------------

const PlDevice* interactive_device() {
  devices_settle();
  for (int d = 0; d < PL_DEVICES.count; ++d)
    if (PL_DEVICES.devices[d].ops->cursor) return &PL_DEVICES.devices[d];
  return nullptr;
}

void interactive_cursor(float& x, float& y, int& key) {
  if (const PlDevice* d = interactive_device()) d->ops->cursor(d->self, x, y, key);
}

bool interactive_resize(int nx, int ny) {
  const PlDevice* d = interactive_device();
  return d != nullptr && d->ops->resize != nullptr && d->ops->resize(d->self, nx, ny);
}

void interactive_close() {
  if (const PlDevice* d = interactive_device()) d->ops->close(d->self);
}

void interactive_window_size(int& nx, int& ny, float& scale) {
  nx = ny = 0;
  scale = 0.0f;
  const PlDevice* d = interactive_device();
  if (d != nullptr && d->ops->window_size != nullptr) d->ops->window_size(d->self, nx, ny, scale);
}

bool interactive_reverse_video() {
  const PlDevice* d = interactive_device();
  return d != nullptr && d->ops->reverse_video != nullptr && d->ops->reverse_video(d->self);
}

void interactive_color_name(std::string_view name, int& ir, int& ig, int& ib) {
  ir = -1;
  ig = 0;
  ib = 0;
  const PlDevice* d = interactive_device();
  if (d != nullptr && d->ops->color_name != nullptr) d->ops->color_name(d->self, name, ir, ig, ib);
}

// The copies' files are finished and put in place; the screen and
// PostScript keep their places, their records reset by their own modules.
void reset_devices() { remove_file_devices(FirstFileDevice); }
