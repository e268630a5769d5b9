// The program-start state of the whole library, module by module.
#include "core/core.h"
#include "graph/graph.h"
#include "text/text.h"

void reset_library() {
  reset_plots();  // every later plot's files finished and its units closed first
  reset_store();  // closes the log file while its unit is known
  reset_devices();  // finishes the files of the copies first
  reset_postscript();
  reset_units();
  reset_plot_core();
  reset_pointer();
  reset_screen_driver();
  reset_colors();
  reset_legacy();
  reset_legacy_symbols();
  reset_graph();
  reset_text();
}
