// The device list and the dispatch of every device operation: the one
// place where the plot core meets the devices.
#include "devices/device_table.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/core.h"
#include "plt_records.h"

namespace {

// The file formats, by the ending of the file name.
const PlFileDeviceOps* const file_devices[] = {&PS_FILE_DEVICE, &PDF_FILE_DEVICE, &SVG_FILE_DEVICE,
                                               &PNG_FILE_DEVICE};

bool ends_with_folded(std::string_view name, std::string_view ending) {
  // A name that is nothing but the ending is refused too, as it has no stem. Only the name is
  // folded, so the endings in the table must be lower case.
  if (name.size() <= ending.size()) return false;
  const std::string_view tail = name.substr(name.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != ending[i]) return false;
  return true;
}

template <typename Entry>
void to_every_device(Entry entry) {
  devices_settle();
  for (int d = 0; d < device_list().count; ++d) entry(device_list().devices[d]);
}

// The selected devices only, in list order.
template <typename Entry>
void to_selected(Entry entry) {
  devices_settle();
  for (int d = 0; d < device_list().count; ++d)
    if (*device_list().devices[d].selected) entry(device_list().devices[d]);
}

// Thinning is chosen as a device is opened and as each page begins.
void choose_thinning(PlDevice& dev) { dev.thin_wanted = dev.ops->cell != nullptr && thinning_wanted(); }

}  // namespace

const PlFileDeviceOps* file_device_for(std::string_view name) {
  // The first matching format in table order wins; a name without a known ending gives null, which
  // the caller has to test.
  for (const PlFileDeviceOps* f : file_devices)
    if (ends_with_folded(name, f->ending)) return f;
  return nullptr;
}

namespace {

// The files the plots write, each with its plot.  The process's: any
// plot's thread asks, under the lock; only opening and closing a file do.
struct HeldFile {
  const Plot* plot;
  std::string name;
};
struct HeldFiles {
  std::mutex lock;
  std::vector<HeldFile> files;
};
HeldFiles& held() {
  static HeldFiles* const files = new HeldFiles;  // never taken down: threads may outlive exit
  return *files;
}

}  // namespace

namespace {

// A name made absolute, so that a file is known by one name whatever the
// directory when it is named again (its name as given when that fails).
std::string absolute_file_name(std::string_view name) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(name), ec);
  return ec ? std::string(name) : absolute.string();
}

}  // namespace

bool hold_output_file(std::string_view name, std::string_view who) {
  std::lock_guard<std::mutex> lock(held().lock);
  for (const HeldFile& f : held().files) {
    if (f.plot != &this_plot() && same_file_name(f.name, name)) {
      std::string rec(who);
      rec += ": the file is written by plot";
      free_int(rec, f.plot->id);
      rec += ", nothing written: ";
      rec += name;
      console_free(rec);
      return false;
    }
  }
  held().files.push_back({&this_plot(), absolute_file_name(name)});
  return true;
}

void let_go_output_file(std::string_view name) {
  const std::string absolute = absolute_file_name(name);
  std::lock_guard<std::mutex> lock(held().lock);
  for (auto it = held().files.begin(); it != held().files.end(); ++it) {
    if (it->plot == &this_plot() && it->name == absolute) {
      held().files.erase(it);
      return;
    }
  }
}

void let_go_every_file() {
  std::lock_guard<std::mutex> lock(held().lock);
  auto& files = held().files;
  files.erase(std::remove_if(files.begin(), files.end(), [](const HeldFile& f) { return f.plot == &this_plot(); }),
              files.end());
}

int add_file_device(std::string_view name, std::string_view who) {
  const PlFileDeviceOps* format = file_device_for(name);
  if (format == nullptr) {
    call_failed(PLT_REFUSED);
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
  if (device_list().count >= MaxDevices) {
    call_failed(PLT_REFUSED);
    std::string rec(who);
    rec += ": too many output files open at once, nothing written: ";
    rec += name;
    console_free(rec);
    return -1;
  }
  if (!hold_output_file(name, who)) return -1;
  void* self = format->open_file(name);
  if (self == nullptr) {
    let_go_output_file(name);
    return -1;
  }
  const int at = device_list().count++;
  device_state().file_names[at] = absolute_file_name(name);
  device_state().file_finished[at] = false;
  PlDevice& dev = device_list().devices[at];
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
  for (int d = device_list().count - 1; d >= from; --d) {
    PlDevice& dev = device_list().devices[d];
    dev.ops->close(dev.self);
    dev = PlDevice{};
    let_go_output_file(device_state().file_names[d]);
    device_state().file_names[d].clear();
    device_state().file_finished[d] = false;
  }
  if (device_list().count > from) device_list().count = from;
}

void take_up_finished_file_devices(const std::vector<std::string>& names) {
  devices_settle();
  PlDeviceList& list = device_list();
  DeviceState& state = device_state();
  int kept = FirstFileDevice;
  for (int d = FirstFileDevice; d < list.count; ++d) {
    PlDevice& dev = list.devices[d];
    bool named = false;
    for (const std::string& name : names) named = named || same_file_name(state.file_names[d], name);
    if (!state.file_finished[d] || named) {
      dev.on = true;
      if (kept != d) {
        list.devices[kept] = dev;
        list.devices[kept].selected = &list.devices[kept].on;
        state.file_names[kept] = std::move(state.file_names[d]);
      }
      state.file_finished[kept] = false;
      ++kept;
    } else {
      dev.ops->close(dev.self);
      let_go_output_file(state.file_names[d]);
    }
  }
  for (int d = kept; d < list.count; ++d) {
    list.devices[d] = PlDevice{};
    state.file_names[d].clear();
    state.file_finished[d] = false;
  }
  list.count = kept;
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

bool names_main_output(std::string_view name) {
  if (ps_main().l.lpsopen && ps_main().i.ipsunit > 0) {
    const std::string main_file = unit_filename(ps_main().i.ipsunit);
    return !main_file.empty() && same_file_name(main_file, name);
  }
  if (!ps_main().l.lpsdev) return false;
  const std::string_view psfile(ps_main().c.psfile, sizeof ps_main().c.psfile);
  const std::size_t first = psfile.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const std::size_t end = psfile.find(' ', first);
  return same_file_name(psfile.substr(first, end == std::string_view::npos ? end : end - first), name);
}

namespace {

// `name` is one of the numbered page files of a device that writes a file
// a page on `device_name` ("fig.svg": fig000.svg, fig001.svg, ...).
bool names_page_file(const std::string& device_name, std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return false;
  std::size_t digits = dot;
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  if (dot - digits < 3 || dot - digits > 9) return false;
  const int number = std::stoi(std::string(name.substr(digits, dot - digits)));
  return same_file_name(numbered_file_name(device_name, number), name);
}

}  // namespace

bool is_open_output(std::string_view name) {
  if (ps_main().l.lpsopen && names_main_output(name)) return true;
  for (int d = FirstFileDevice; d < device_list().count; ++d) {
    const PlFileDeviceOps* format = file_device_for(device_state().file_names[d]);
    if (format != nullptr && format->file_a_page && names_page_file(device_state().file_names[d], name)) return true;
  }
  return file_device_writes(name);
}

bool file_device_writes(std::string_view name) {
  for (int d = FirstFileDevice; d < device_list().count; ++d)
    if (same_file_name(device_state().file_names[d], name)) return true;
  return false;
}

void select_file_devices(int from, bool on) {
  if (from < FirstFileDevice) from = FirstFileDevice;
  for (int d = from; d < device_list().count; ++d)
    device_list().devices[d].on = on && !device_state().file_finished[d];
}

// ---- Selection -----------------------------------------------------------------------

void select_devices(int idev) {
  xwinl().lscreen = idev == 1 || idev == 3 || idev == 5;
  ps_main().l.lpsdev = idev >= 2;
  ps_main().l.lpscolor = idev >= 4;
}

bool deselect_finished_document() {
  if (!ps_main().l.lpsdev) return false;
  ps_main().l.lpsdev = false;
  return true;
}

PlSelection saved_selection() {
  PlSelection saved{xwinl().lscreen, ps_main().l.lpsdev, ps_main().l.lpscolor, {}, device_list().count};
  for (int d = FirstFileDevice; d < device_list().count; ++d) saved.on[d] = device_list().devices[d].on;
  return saved;
}

// The files opened since the selection was saved are gone again by then.
void restore_selection(const PlSelection& saved) {
  xwinl().lscreen = saved.screen;
  ps_main().l.lpsdev = saved.postscript;
  ps_main().l.lpscolor = saved.postscript_color;
  for (int d = FirstFileDevice; d < device_list().count && d < saved.count; ++d)
    device_list().devices[d].on = saved.on[d];
}

void select_only(int at) {
  xwinl().lscreen = false;
  ps_main().l.lpsdev = false;
  select_file_devices(FirstFileDevice, false);
  select_file_devices(at, true);
}

// ---- The end of the program ------------------------------------------------------------

namespace {

void finish_documents_of_plot_in_hand() {
  to_every_device([](const PlDevice& d) { if (d.ops->finish_at_exit) d.ops->finish_at_exit(d.self); });
  remove_file_devices(FirstFileDevice);
}

// Every plot's documents, each finished in the plot itself.  A plot inside
// a long call in another thread (PLSAVE writing its file) is left alone:
// its files are not put in place, and the files they would replace stay.
void finish_plot(Plot& plot) {
  const void* busy = plot.busy_in.load();
  if (busy != nullptr && busy != thread_token()) return;
  Plot* const previous = hand_over(&plot);
  finish_documents_of_plot_in_hand();
  hand_over(previous);
}

void finish_every_document() { for_every_plot(finish_plot); }

}  // namespace

// The unit table is made first, if it is not there yet (any question about
// a unit makes it), so that the finish runs before the table closes its
// units at exit.
void finish_documents_at_exit() {
  // The static initialiser runs once, however often a plot is opened, so the exit handler is
  // registered a single time. The comma guarantees that the unit question is evaluated before the
  // registration.
  static const bool registered = (UNIT_IS_OPEN(0), std::atexit(finish_every_document) == 0);
  (void)registered;
}

// ---- Dispatch -----------------------------------------------------------------------

void devices_settle() {
  for (int d = 0; d < device_list().count; ++d) {
    PlDevice& dev = device_list().devices[d];
    if (dev.thin.open) thin_settle(dev.thin, dev.ops->line, dev.ops->line_at_cells, dev.self);
  }
}

void devices_initialize() {
  to_every_device([](const PlDevice& d) { if (d.ops->initialize) d.ops->initialize(d.self); });
}

void devices_open(const PlOpenRequest& request) {
  // Registered before any device opens, so that a document is finished even if the program ends
  // without closing the plot.
  finish_documents_at_exit();
  to_every_device([&](const PlDevice& d) { if (d.ops->open) d.ops->open(d.self, request); });
}

// A file device's file is finished and put in place; the device stays in
// the list, out of every drawing, for a later plot of the run to take up
// (take_up_finished_file_devices).  One without finish_plot is closed and
// leaves the list.
void devices_close() {
  devices_settle();
  PlDeviceList& list = device_list();
  DeviceState& state = device_state();
  int kept = FirstFileDevice;
  for (int d = 0; d < list.count; ++d) {
    PlDevice& dev = list.devices[d];
    if (d >= FirstFileDevice && dev.ops->finish_plot != nullptr) {
      dev.ops->finish_plot(dev.self);
      dev.on = false;
      state.file_finished[d] = true;
      if (kept != d) {
        list.devices[kept] = dev;
        list.devices[kept].selected = &list.devices[kept].on;
        state.file_names[kept] = std::move(state.file_names[d]);
        state.file_finished[kept] = true;
      }
      ++kept;
      continue;
    }
    if (dev.ops->close) dev.ops->close(dev.self);
    if (d >= FirstFileDevice) let_go_output_file(state.file_names[d]);
  }
  for (int d = kept; d < list.count; ++d) {
    list.devices[d] = PlDevice{};
    state.file_names[d].clear();
    state.file_finished[d] = false;
  }
  if (list.count > FirstFileDevice) list.count = kept;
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

PlPage plot_page() { return {plotr().xpage, plotr().ypage, ploti().landscape == 1}; }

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

void devices_stamp(const PlStamp& s, float x, float y) {
  to_selected([&](const PlDevice& d) {
    if (d.ops->stamp) {
      d.ops->stamp(d.self, s, x, y);
      return;
    }
    const std::size_t n = s.fill_x.size();
    if (n >= 3 && n <= MaxPolyline) {
      float bx[MaxPolyline], by[MaxPolyline];
      for (std::size_t k = 0; k < n; ++k) {
        bx[k] = s.fill_x[k] + x;
        by[k] = s.fill_y[k] + y;
      }
      d.ops->polyline(d.self, bx, by, static_cast<int>(n), 1);
    }
    for (std::size_t k = 0; k < s.x0.size(); ++k)
      d.ops->line(d.self, s.x0[k] + x, s.y0[k] + y, s.x1[k] + x, s.y1[k] + y);
  });
}

// ---- The interactive device ------------------------------------------------------------

const PlDevice* interactive_device() {
  devices_settle();
  for (int d = 0; d < device_list().count; ++d)
    if (device_list().devices[d].ops->cursor) return &device_list().devices[d];
  return nullptr;
}

bool interactive_cursor(float& x, float& y, int& key) {
  const PlDevice* d = interactive_device();
  return d != nullptr && d->ops->cursor(d->self, x, y, key);
}

bool interactive_resize(int nx, int ny) {
  const PlDevice* d = interactive_device();
  // False also covers a missing device or resize operation, and SET_WINSIZE then draws no replay.
  return d != nullptr && d->ops->resize != nullptr && d->ops->resize(d->self, nx, ny);
}

void interactive_close() {
  if (const PlDevice* d = interactive_device()) d->ops->close(d->self);
}

void interactive_window_size(int& nx, int& ny, float& scale) {
  // A scale left at zero tells the caller that there is no window to measure; GETWINSIZE then
  // falls back on the extent held in the plot state.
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
  // A red value still at -1 afterwards means that no device supplied the colour.
  ir = -1;
  ig = 0;
  ib = 0;
  const PlDevice* d = interactive_device();
  if (d != nullptr && d->ops->color_name != nullptr) d->ops->color_name(d->self, name, ir, ig, ib);
}

// The copies' files are finished and put in place; the screen and
// PostScript keep their places, their records reset by their own modules.
void reset_devices() { remove_file_devices(FirstFileDevice); }
