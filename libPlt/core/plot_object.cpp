// The plot object: plot 1 on the public records, and the plot each thread
// works on.
#include "core/plot_object.h"

#include "devices/device_table.h"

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

constinit thread_local Plot* plot_in_hand = &plot_one.plot;

Plot& first_plot() { return plot_one.plot; }
