// Shared records of libPlt: one global object per block, fields in the
// system's order.  Arrays that the system numbers from 1 keep that
// numbering (element 0 unused), so code reads like the rules.
#pragma once

// PLT_API marks what libPlt exports: the public calls, the Fortran entry
// points and these records.  The library is built with every other symbol
// hidden, so a shared libPlt.so exports exactly these.
#if defined(__GNUC__) && !defined(_WIN32)
#define PLT_API __attribute__((visibility("default")))
#else
#define PLT_API
#endif

constexpr int MaxPrim = 100000;     // primitives held in memory
constexpr int MaxPolyline = 501;    // most points in one polyline or polygon
constexpr int MaxColors = 256;      // entries of the colour table
constexpr int ColorNameLength = 22; // characters in a colour name

// Plot state: transform, pen, page, window, clip and zoom (plot core).
struct PlPlotR {
  float xfac, yfac;          // user-to-absolute scale factors
  float xorg, yorg;          // user origin, absolute
  float xpen, ypen;          // last pen position, absolute, unclipped
  float xpage, ypage;        // page size, absolute
  float xwind, ywind;        // screen window size, absolute
  float xclipmin, xclipmax;  // clip window, absolute
  float yclipmin, yclipmax;
  float xzoff, yzoff;        // zoom offsets, absolute
  float xzfac, yzfac;        // zoom factors
};
struct PlPlotI {
  int idev;       // active device code
  int landscape;  // 1 landscape page, 0 portrait
  int ipen, ipenset;
  int ipat, ipatset;
  int icol, icolset;
};
extern PLT_API PlPlotR PL_PLOTR;
extern PLT_API PlPlotI PL_PLOTI;

// Primitive store (plot core).  Positions 0..MaxPrim-1 hold the in-memory block.
struct PlPrimI {
  int lulog;    // unit of the log file, 81
  int nprim;    // primitives recorded since PLOPEN; MaxPrim+1 marks a frozen store
  int nlogged;  // primitives already in the log file
  int nblock;   // size of the block a replay is reading
  int primcode[MaxPrim];
  int primval[MaxPrim];
};
struct PlPrimR {
  float primx[MaxPrim];
  float primy[MaxPrim];
};
struct PlPrimL {
  bool llog;  // the log file is open and in use
};
extern PLT_API PlPrimI PL_PRIMI;
extern PLT_API PlPrimR PL_PRIMR;
extern PLT_API PlPrimL PL_PRIML;

// PostScript device state.
struct PlPsC {
  char psfile[80];  // file name, blank-padded
};
struct PlPsR {
  float psxoff, psyoff;    // offsets in points
  float psscale;           // points per absolute unit; 0 = not yet set
  float psxmin, psxmax;    // bounding box of the current page, points
  float psymin, psymax;
  float psxlast, psylast;  // end of the last segment written, points
};
struct PlPsI {
  int ipsorient;  // 1 landscape, else portrait
  int ipsunit;    // output unit, -1 none
  int ipsfile;    // running number of numbered files
  int npspage;    // pages begun in the current file
  int npsseg;     // segments in the current path since the last stroke
};
struct PlPsL {
  bool lpsdev;    // PostScript selected (device codes 2 to 5)
  bool lpsopen;   // output open, header written
  bool lpscolor;  // colour PostScript (codes 4 and 5)
  bool lpspage;   // a page is begun and not ended
  bool lpsext;    // the unit was opened by the calling program
  bool lpsnamed;  // one named file (true) or numbered files (false)
};
extern PLT_API PlPsC PL_PSC;
extern PLT_API PlPsR PL_PSR;
extern PLT_API PlPsI PL_PSI;
extern PLT_API PlPsL PL_PSL;

// Screen device state.
struct PlXwinR {
  float pixscale;  // pixels per absolute unit
  float scrnfrac;  // fraction of the screen for the window
};
struct PlXwinI {
  int ixwin, iywin;  // outer top-left corner of the window, pixels
  int ixoff, iyoff;  // device transform offsets, pixels
  int nxwin, nywin;  // drawing area, pixels
  int ixcur, iycur;  // last cursor position, y upward
  int nxscr, nyscr;  // screen size, pixels
  int ndepth;        // colour depth, bits
  int icolpix[MaxColors + 1];  // window colour handle per table index 1..256, -1 none
};
struct PlXwinL {
  bool lscreen;   // screen selected
  bool lwinopen;  // window open
  bool lcolor;    // colour used on the screen
  bool lrevvid;   // reverse video
  bool lresized;  // drawing-area size changed at the last GW_INIT / GW_SETSIZE
  bool lnewsize;  // a resize to a new screen fraction is waiting
};
extern PLT_API PlXwinR PL_XWINR;
extern PLT_API PlXwinI PL_XWINI;
extern PLT_API PlXwinL PL_XWINL;

// Colour table, entries 1..256.
struct PlColorI {
  int ncolors;  // entries in use
  int nspec;    // spectrum colours
  int ispec;    // table index of the first spectrum colour; 0 = none yet
  int irgb[MaxColors + 1];  // red*65536 + green*256 + blue
};
struct PlColorC {
  char colname[MaxColors + 1][ColorNameLength];  // upper case, blank-padded
};
extern PLT_API PlColorI PL_COLORI;
extern PLT_API PlColorC PL_COLORC;

// Legacy colour map: legacy colour number 0..256 -> user colour index.
struct Plt10Old {
  int nsetcol;
  int icolmap[257];
};
extern PLT_API Plt10Old PLT10_OLD;
