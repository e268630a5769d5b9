// Every module's internal header, for the tests, the benchmarks and the
// fuzzer, which drive internal steps directly.  The library's own files
// include only the headers of the modules they call.
#pragma once

#include "core/road.h"
#include "store/store.h"
#include "core/core.h"
#include "devices/postscript.h"
#include "devices/screen.h"
#include "devices/page.h"
#include "colour/colour.h"
#include "text/text.h"
#include "graph/graph.h"
#include "legacy/legacy.h"
#include "console/console.h"
