// The plot object: plot 1 on the public records, and the plot each thread
// works on.
#include "core/plot_object.h"

#include <map>
#include <mutex>
#include <vector>

#include "console/console.h"
#include "core/core.h"
#include "devices/device_table.h"
#include "devices/screen.h"

namespace {

template <typename Record>
Record& record(PlotRecords* own, Record PlotRecords::*field, Record& public_record) {
  return own != nullptr ? own->*field : public_record;
}

// Plot 1 is made before any code of the program runs and is never taken
// down: the exit hook and a thread still drawing when the program ends
// find it whole.
union FirstPlot {
  Plot plot;
  FirstPlot() : plot(1, nullptr) {}
  ~FirstPlot() {}
};
#if defined(__GNUC__)
__attribute__((init_priority(200)))
#endif
FirstPlot plot_one;

}  // namespace

Plot::Plot(int plot_id, std::unique_ptr<PlotRecords> own)
    : id(plot_id),
      own_records(std::move(own)),
      core{record(own_records.get(), &PlotRecords::plotr, PL_PLOTR),
           record(own_records.get(), &PlotRecords::ploti, PL_PLOTI)},
      store{record(own_records.get(), &PlotRecords::primi, PL_PRIMI),
            record(own_records.get(), &PlotRecords::primr, PL_PRIMR),
            record(own_records.get(), &PlotRecords::priml, PL_PRIML)},
      devices{},
      ps{.c = record(own_records.get(), &PlotRecords::psc, PL_PSC),
         .r = record(own_records.get(), &PlotRecords::psr, PL_PSR),
         .i = record(own_records.get(), &PlotRecords::psi, PL_PSI),
         .l = record(own_records.get(), &PlotRecords::psl, PL_PSL)},
      screen{record(own_records.get(), &PlotRecords::xwinr, PL_XWINR),
             record(own_records.get(), &PlotRecords::xwini, PL_XWINI),
             record(own_records.get(), &PlotRecords::xwinl, PL_XWINL)},
      colour{record(own_records.get(), &PlotRecords::colori, PL_COLORI),
             record(own_records.get(), &PlotRecords::colorc, PL_COLORC)},
      legacy{record(own_records.get(), &PlotRecords::old, PLT10_OLD)},
      graph{} {
  // The screen and PostScript first, each selected by its record's flag.
  devices.list.devices[0] = {&GW_DEVICE, nullptr, &screen.l.lscreen, false};
  devices.list.devices[1] = {&PS_DEVICE, &ps, &ps.l.lpsdev, false};
  devices.list.count = FirstFileDevice;
}

constinit thread_local PlotInHand in_hand = {&plot_one.plot, &PL_PLOTR, &PL_PLOTI, &plot_one.plot.store,
                                              &PL_PRIMI, &PL_PRIMR, &plot_one.plot.devices.list};

Plot* hand_over(Plot* plot) {
  Plot* const before = in_hand.plot;
  in_hand = {plot, &plot->core.r, &plot->core.i, &plot->store, &plot->store.i, &plot->store.r, &plot->devices.list};
  return before;
}

Plot& first_plot() { return plot_one.plot; }

bool report_plot_busy(const char* call) {
  std::string rec(call);
  rec += ": plot";
  free_int(rec, this_plot().id);
  rec += " is in a call of another thread; nothing done";
  console_free(rec);
  return true;
}

PlotBusy::PlotBusy(const char* call) : plot_(this_plot()) {
  const void* before = nullptr;
  if (plot_.busy_in.compare_exchange_strong(before, thread_token())) {
    took_ = true;
  } else if (before != thread_token()) {
    refused_ = report_plot_busy(call);
  }
}

PlotBusy::~PlotBusy() {
  if (took_) plot_.busy_in.store(nullptr);
}

// ---- The plots of the program ----------------------------------------------------------

namespace {

// The plots made by PLNEWPLOT, by id, and the slots they take.  Process-
// wide: any thread may make, select or free a plot.  Only these calls take
// the lock; drawing never does.
// Never taken down: a thread may still draw while the program ends.
struct PlotTable {
  std::mutex lock;
  std::map<int, std::unique_ptr<Plot>> later_plots;
  std::vector<bool> slots_taken{true};  // slot 0 is plot 1's
  int next_id = 2;
};
PlotTable& table() {
  static PlotTable* const plots = new PlotTable;
  return *plots;
}

// The plot a thread has selected (plot 1 until it selects another), and
// the count of users it adds to it, given back when the thread ends.
struct ThreadSelection {
  Plot* plot = nullptr;  // null: plot 1
  ~ThreadSelection() {
    if (plot != nullptr) plot->users.fetch_sub(1);
  }
};
thread_local ThreadSelection selection;

void report_id(std::string_view call, std::string_view text, int id) {
  std::string rec(call);
  rec += text;
  free_int(rec, id);
  console_free(rec);
}

// The plot of an id, with one more user when it is a later plot; null when
// there is none.
Plot* use_plot(int id) {
  if (id == 1) return &first_plot();  // never freed: not counted
  std::lock_guard<std::mutex> lock(table().lock);
  auto it = table().later_plots.find(id);
  if (it == table().later_plots.end()) return nullptr;
  it->second->users.fetch_add(1);
  return it->second.get();
}

int take_slot() {
  for (std::size_t s = 1; s < table().slots_taken.size(); ++s) {
    if (!table().slots_taken[s]) {
      table().slots_taken[s] = true;
      return static_cast<int>(s);
    }
  }
  table().slots_taken.push_back(true);
  return static_cast<int>(table().slots_taken.size() - 1);
}

}  // namespace

std::string plot_file_name(const Plot& plot, std::string_view name) {
  std::string named(name);
  if (plot.id == 1) return named;
  const std::size_t dot = named.rfind('.');
  const std::size_t at = dot == std::string::npos || named.find('/', dot) != std::string::npos ? named.size() : dot;
  std::string number;
  free_int(number, plot.id);
  named.insert(at, number.substr(number.find_first_not_of(' ')));
  return named;
}

void for_every_plot(void (*visit)(Plot& plot)) {
  std::lock_guard<std::mutex> lock(table().lock);
  visit(first_plot());
  for (auto& [id, plot] : table().later_plots) visit(*plot);
}

int PLNEWPLOT() {
  int id = 0, slot = 0;
  {
    std::lock_guard<std::mutex> lock(table().lock);
    id = table().next_id++;
    slot = take_slot();
  }
  auto plot = std::make_unique<Plot>(id, std::make_unique<PlotRecords>());
  plot->slot = slot;
  // Initialized as after PLINITIALIZE, in the plot itself.
  Plot* const previous = hand_over(plot.get());
  PLINITIALIZE();
  hand_over(previous);
  std::lock_guard<std::mutex> lock(table().lock);
  table().later_plots.emplace(id, std::move(plot));
  return id;
}

void PLSELECT(const int& id) {
  const CallThatCanFail call(CallThatCanFail::leaves_status);
  Plot* const plot = use_plot(id);
  if (plot == nullptr) {
    report_id("PLSELECT", ": no plot with id ", id);
    return;
  }
  if (selection.plot != nullptr) selection.plot->users.fetch_sub(1);
  selection.plot = plot == &first_plot() ? nullptr : plot;
  hand_over(plot);
}

int PLCURRENTPLOT() { return selection.plot != nullptr ? selection.plot->id : 1; }

void PLFREEPLOT(const int& id) {
  const CallThatCanFail call(CallThatCanFail::leaves_status);
  if (id == 1) {
    console_free("PLFREEPLOT: plot 1 cannot be freed");
    return;
  }
  std::unique_ptr<Plot> plot;
  {
    std::lock_guard<std::mutex> lock(table().lock);
    auto it = table().later_plots.find(id);
    if (it == table().later_plots.end()) {
      report_id("PLFREEPLOT", ": no plot with id ", id);
      return;
    }
    const int own = selection.plot == it->second.get() ? 1 : 0;
    if (it->second->users.load() > own) {
      report_id("PLFREEPLOT", ": the plot is in use in another thread, not freed: ", id);
      return;
    }
    plot = std::move(it->second);
    table().later_plots.erase(it);
  }
  if (selection.plot == plot.get()) {
    plot->users.fetch_sub(1);
    selection.plot = nullptr;
    hand_over(&first_plot());
  }
  Plot* const previous = hand_over(plot.get());
  PLCLOSE();
  // The files PLCLOSE finished for a later plot of this one are done with:
  // closed, and no longer held against the other plots.
  reset_devices();
  let_go_every_file();
  GW_CLOSE();  // the plot's own window goes with it
  hand_over(previous);
  const int slot = plot->slot;
  plot.reset();
  std::lock_guard<std::mutex> lock(table().lock);
  table().slots_taken[static_cast<std::size_t>(slot)] = false;
}

// The program-start state of the table: every later plot's documents
// finished and its log closed, in the plot itself, and the plot freed;
// this thread back on plot 1; ids from 2 again.  No other thread may be
// drawing.
void reset_plots() {
  std::map<int, std::unique_ptr<Plot>> plots;
  {
    std::lock_guard<std::mutex> lock(table().lock);
    plots.swap(table().later_plots);
    table().slots_taken.assign(1, true);
    table().next_id = 2;
  }
  if (selection.plot != nullptr) selection.plot->users.fetch_sub(1);
  selection.plot = nullptr;
  for (auto& [id, plot] : plots) {
    hand_over(plot.get());
    reset_store();
    reset_devices();
    let_go_every_file();
    GW_CLOSE();
  }
  hand_over(&first_plot());
}

void* plt_hold_plot(int id) {
  const CallThatCanFail call(CallThatCanFail::leaves_status);
  Plot* plot = use_plot(id);
  if (plot == nullptr) {
    report_id("plt_draw_on", ": no plot with id ", id);
    return nullptr;
  }
  Plot* const previous = hand_over(plot);
  return previous;
}

void plt_release_plot(void* held) {
  if (held == nullptr) return;
  if (in_hand.plot != &first_plot()) in_hand.plot->users.fetch_sub(1);
  hand_over(static_cast<Plot*>(held));
}
