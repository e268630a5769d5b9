// Every module's internal header, for the tests, the benchmarks and the
// fuzzer, which drive internal steps directly.  The library's own files
// include only the headers of the modules they call.
#pragma once

#include "set_subs_internal.h"
#include "plt_base_internal.h"
#include "ps_subs_internal.h"
#include "gw_subs_internal.h"
#include "plt_color_internal.h"
#include "plt_font_internal.h"
#include "plt_old_internal.h"
#include "console_units_internal.h"
