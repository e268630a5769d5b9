// Included before window/x11.cpp and window/win32.cpp (CMake adds it to
// their compile line): the platform layer's operations take these names,
// and window/window_choice.cpp defines the GWX... operations the screen
// driver calls, handing each to the platform layer or to the browser layer
// (window/web.cpp) as KESTREL_WEB chose.  The rest of the window interface
// (the event queue, the colour table, colour names, dash runs) is written
// once for every layer and keeps its own names.
#pragma once

#define GWXOPEN platform_GWXOPEN
#define GWXWINOPEN platform_GWXWINOPEN
#define GWXSTATUS platform_GWXSTATUS
#define GWXRESIZE platform_GWXRESIZE
#define GWXCLOSE platform_GWXCLOSE
#define GWXDESTROY platform_GWXDESTROY
#define GWXGONE platform_GWXGONE
#define GWXCURS platform_GWXCURS
#define GWXCURS2 platform_GWXCURS2
#define GWXCURRENTPOINTER platform_GWXCURRENTPOINTER
#define GWXSETPOINTER platform_GWXSETPOINTER
#define GWXLINE platform_GWXLINE
#define GWXLINEZ platform_GWXLINEZ
#define GWXPOLY platform_GWXPOLY
#define GWXARC platform_GWXARC
#define GWXSTRING platform_GWXSTRING
#define GWXCLEAR platform_GWXCLEAR
#define GWXFLUSH platform_GWXFLUSH
#define GWXPEN platform_GWXPEN
#define GWXDASH platform_GWXDASH
#define GWXALLOCRGBCOLOR platform_GWXALLOCRGBCOLOR
#define GWXFREECOLOR platform_GWXFREECOLOR
#define GWXSETCOLOR platform_GWXSETCOLOR
#define GWXSETBGCOLOR platform_GWXSETBGCOLOR
#define gwxWindowId platform_gwxWindowId
#define gwxReadPixels platform_gwxReadPixels
#define gwxSync platform_gwxSync
#define gwxSettle platform_gwxSettle
#define gwxPenState platform_gwxPenState
#define gwxColors platform_gwxColors
