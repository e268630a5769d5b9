// Colour table: up to 256 entries of a packed red-green-blue value and a
// 22-character upper-case name.  The current colour is an internal index
// (a table position) kept in PL_PLOTI.icol; user indices are positive for
// table entries and zero or negative for the spectrum.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/road.h"
#include "store/store.h"
#include "colour/colour.h"
#include "console/console.h"
#include "devices/device_table.h"
#include "plt_records.h"

PlColorI PL_COLORI;
PlColorC PL_COLORC;

namespace {

constexpr int DefaultColors = 10;

struct DefaultColor {
  const char* name;
  int rgb[3];
  int revvid_rgb[3];  // the brighter values used on a dark background
};

constexpr DefaultColor default_colors[DefaultColors] = {
    {"BLACK", {0, 0, 0}, {0, 0, 0}},
    {"WHITE", {255, 255, 255}, {255, 255, 255}},
    {"RED", {255, 0, 0}, {255, 0, 0}},
    {"ORANGE", {255, 165, 0}, {255, 165, 0}},
    {"YELLOW", {220, 220, 0}, {255, 255, 0}},
    {"GREEN", {0, 225, 0}, {0, 255, 0}},
    {"CYAN", {0, 210, 210}, {0, 255, 255}},
    {"BLUE", {30, 140, 255}, {30, 140, 255}},
    {"VIOLET", {205, 55, 255}, {205, 55, 255}},
    {"MAGENTA", {255, 0, 255}, {255, 0, 255}},
};

// Entries in use, never outside the table even if the count was damaged.
int table_size() { return std::clamp(colori().ncolors, 0, MaxColors); }

// -k in 32-bit two's complement, as the messages print it (no overflow
// trap for the most negative value).
int negated(int k) { return static_cast<int>(0u - static_cast<unsigned>(k)); }

void upper_case(std::span<char> str) {
  for (char& c : str)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void report(std::string_view text, int a, int b) {
  std::string items;
  field_text(items, text);
  free_int(items, a);
  free_int(items, b);
  console_free(items);
}

// The first 22 characters of a name, blank-padded, in capitals.
void table_name(std::string_view name, char out[ColorNameLength]) {
  std::memset(out, ' ', ColorNameLength);
  std::copy_n(name.begin(), std::min<size_t>(name.size(), ColorNameLength), out);
  upper_case({out, static_cast<size_t>(ColorNameLength)});
}

int pack_rgb(int ir, int ig, int ib) {
  // 32-bit wrap-around for components far outside 0..255, which are not
  // range-tested; unsigned arithmetic keeps that free of overflow.
  unsigned p = (static_cast<unsigned>(ir) * 256u + static_cast<unsigned>(ig)) * 256u +
               static_cast<unsigned>(ib);
  return static_cast<int>(p);
}

void set_color_entry(int k, int packed, std::string_view name) {
  colori().irgb[k] = packed;
  std::memset(colorc().colname[k], ' ', ColorNameLength);
  std::copy_n(name.begin(), std::min<size_t>(name.size(), ColorNameLength), colorc().colname[k]);
  // A device that holds a colour of its own for this entry (the screen's
  // window colour) makes it anew at the entry's next use.
  devices_color_defined(k);
}

void append_entry(int packed, const char name[ColorNameLength]) {
  int n = table_size() + 1;
  set_color_entry(n, packed, {name, static_cast<size_t>(ColorNameLength)});
  colori().ncolors = n;
  NEWCOLOR(n);
}

}  // namespace

void NEWCOLOR(const int& icolor) {
  const CallThatCanFail call;
  int k;
  if (icolor > 0) {
    if (icolor > colori().ncolors) {
      report("NEWCOLOR: color index out of bounds: ", icolor, colori().ncolors);
      return;
    }
    k = icolor;
  } else {
    if (icolor < -colori().nspec) {
      report("NEWCOLOR: spectrum index out of bounds: ", negated(icolor), colori().nspec);
      return;
    }
    k = colori().ispec - icolor - 1;
  }
  if (k == ploti().icol) return;
  ploti().icol = k;
  PUTPRIM(PrimColor, k, 0.0f, 0.0f);
}

void GETCOLOR(int& icolor) {
  int m = ploti().icol;
  if (colori().ispec <= m && m <= colori().ispec + colori().nspec - 1)
    icolor = colori().ispec - m - 1;
  else
    icolor = m;
}

void GETCOLORINDEX(int& index) { index = ploti().icol; }

void NEWCOLORNAME(std::string_view name) {
  const CallThatCanFail call;
  char key[ColorNameLength];
  table_name(name, key);
  int n = table_size();
  for (int k = 1; k <= n; ++k) {
    if (std::memcmp(colorc().colname[k], key, ColorNameLength) == 0) {
      NEWCOLOR(k);
      return;
    }
  }
  // The database sees the name as the caller wrote it, full length.
  int ir = -1, ig = -1, ib = -1;
  interactive_color_name(name, ir, ig, ib);
  if (ir < 0) {
    std::string items;
    field_text(items, "NEWCOLORNAME: Color not found ");
    field_text(items, name);
    console_free(items);
    return;
  }
  if (n >= MaxColors) {
    console_free("NEWCOLORNAME: Colortable overflow. New color ignored.");
    return;
  }
  append_entry(pack_rgb(ir, ig, ib), key);
}

void NEWCOLORRGB(const int& ir, const int& ig, const int& ib) {
  const CallThatCanFail call;
  int p = pack_rgb(ir, ig, ib);
  int n = table_size();
  for (int k = 1; k <= n; ++k) {
    if (colori().irgb[k] == p) {
      NEWCOLOR(k);
      return;
    }
  }
  if (n >= MaxColors) {
    console_free("NEWCOLORRGB: Colortable overflow. New color ignored.");
    return;
  }
  char name[ColorNameLength];
  table_name("RGBCOLOR", name);
  append_entry(p, name);
}

namespace {

// GETCOLORRGB's work, which the devices also ask while drawing (outside
// any call that can fail: a refusal here makes the plot's status worse).
void color_rgb(int icolor, int& ir, int& ig, int& ib, std::span<char> name) {
  ir = ig = ib = -1;
  std::fill(name.begin(), name.end(), ' ');
  int k;
  if (icolor > 0) {
    k = icolor;
  } else {
    if (icolor < -colori().nspec) {
      report("GETCOLORRGB: spectrum index out of bounds: ", negated(icolor), colori().nspec);
      return;
    }
    k = colori().ispec - icolor - 1;
  }
  if (k > colori().ncolors || k < 1 || k > MaxColors) {
    report("GETCOLORRGB: color index out of bounds: ", k, colori().ncolors);
    return;
  }
  // Division and remainder truncate toward zero, also for the negative
  // packed value of an out-of-range component.
  int v = colori().irgb[k];
  ir = v / 65536;
  ig = (v / 256) % 256;
  ib = v % 256;
  std::copy_n(colorc().colname[k], std::min<size_t>(name.size(), ColorNameLength), name.begin());
}

}  // namespace

void GETCOLORRGB(const int& icolor, int& ir, int& ig, int& ib, std::span<char> name) {
  const CallThatCanFail call;
  color_rgb(icolor, ir, ig, ib, name);
}

void device_rgb(int icol, int& r, int& g, int& b) {
  const int index = colori().ncolors <= 0 ? 1 : icol;
  char name[ColorNameLength];
  color_rgb(index, r, g, b, name);
}

void GETNUMCOLOR(int& n) { n = colori().ncolors; }

void GETNUMSPECTRUM(int& n) { n = colori().nspec; }

void COLORMAPDEFAULT() {
  if (!colour_state().default_map_made) {
    colour_state().default_map_made = true;
    colori().ncolors = 0;
    colori().nspec = 0;
    colori().ispec = 0;
  }
  // Ten entries are taken to be the defaults already, whatever the
  // reverse-video setting is now.
  if (colori().ncolors == DefaultColors) return;
  if (colori().ncolors > 0) devices_colormap_changed();
  const bool reverse_video = interactive_reverse_video();
  for (int i = 0; i < DefaultColors; ++i) {
    const DefaultColor& c = default_colors[i];
    const int* rgb = reverse_video ? c.revvid_rgb : c.rgb;
    set_color_entry(i + 1, pack_rgb(rgb[0], rgb[1], rgb[2]), c.name);
  }
  colori().ncolors = DefaultColors;
}

void CONVRT2UC(std::span<char> str) { upper_case(str); }

void LWR2UPR(std::span<char> str) { upper_case(str); }

// ---- Colour spectra ---------------------------------------------------------------
// A spectrum occupies the entries right after the named colours and is
// addressed by the user indices -1 to -nspec.

namespace {

constexpr int MaxBase = 256;  // base colours COLORSPECTRUMTRP accepts
constexpr int MaxHues = 7;    // working lists of COLORSPECTRUMHUES

struct Hue {
  char letter;
  int rgb[3];
  float width;
};

// Table order "MBCGYOR"; the two ends are wider so that a spectrum lingers
// on its end colours.
constexpr Hue hue_table[MaxHues] = {
    {'M', {240, 0, 240}, 1.5f}, {'B', {32, 32, 255}, 1.0f}, {'C', {0, 240, 240}, 1.0f},
    {'G', {32, 255, 32}, 1.0f}, {'Y', {240, 240, 0}, 1.0f}, {'O', {255, 160, 0}, 1.0f},
    {'R', {255, 32, 32}, 1.5f},
};

const Hue* find_hue(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Hue& h : hue_table)
    if (h.letter == c) return &h;
  return nullptr;
}

// An interpolated component truncated toward zero.  Between two base
// colours of 0..255 it always lies in 0..255; odd band widths (negative,
// huge) can push the weight outside 0..1 or make it NaN, and then the
// component is held to the nearest end of the range.
int spectrum_component(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<int>(v);
}

}  // namespace

void COLORSPECTRUMHUES(const int& ncols, std::string_view hues) {
  const CallThatCanFail call;
  int irgbbase[3 * MaxHues];
  float colwidth[MaxHues];
  int nbase = 0;
  bool dropped = false;
  for (char c : hues) {
    const Hue* h = find_hue(c);
    if (!h) continue;
    if (nbase == MaxHues) {
      dropped = true;
      continue;
    }
    std::copy_n(h->rgb, 3, irgbbase + 3 * nbase);
    colwidth[nbase] = h->width;
    ++nbase;
  }
  if (dropped && ncols >= 2)
    console_free("COLORSPECTRUMHUES: More than 7 hue letters; the rest are ignored.");
  COLORSPECTRUMTRP(ncols, nbase, irgbbase, colwidth);
}

void COLORSPECTRUMTRP(const int& ncols, const int& nbase, const int irgbbase[],
                      const float colwidth[]) {
  const CallThatCanFail call;
  if (nbase > MaxBase) stop_program("COLORSPECTRUM: Local IRGBBASE array overflow.", 1);
  if (ncols < 2) return;
  // One band centre gives nothing to interpolate between.
  if (nbase < 2) {
    std::string items;
    field_text(items, "COLORSPECTRUMTRP: At least 2 base colors needed: ");
    free_int(items, nbase);
    console_free(items);
    return;
  }
  // The older spectrum still counts here, although it is about to go.
  if (static_cast<long long>(colori().ncolors) + ncols + 1 > MaxColors) {
    console_free("COLORSPECTRUMTRP: Too many colors specified.");
    return;
  }

  // Band centres along the colour axis, numbered 1..nbase.
  float xbase[MaxBase + 1];
  const float* width = colwidth - 1;
  xbase[1] = 0.0f;
  for (int i = 1; i < nbase; ++i) {
    xbase[i + 1] = xbase[i] + 0.5f * (width[i] + width[i + 1]);
    // An infinite centre would make every position NaN: also a broken axis.
    if (!(xbase[i + 1] > xbase[i]) || xbase[i + 1] > 3.4e38f)
      stop_program("COLORSPECTRUM: Non-monotonic color axis. Check COLWIDTH.", 1);
  }

  int irgb[3 * MaxColors];
  int s = 1;
  for (int j = 1; j <= ncols; ++j) {
    float x = static_cast<float>(j - 1) * xbase[nbase] / static_cast<float>(ncols - 1);
    float t = (x - xbase[s]) / (xbase[s + 1] - xbase[s]);
    while (t > 1.0f && s < nbase - 1) {
      ++s;
      t = (x - xbase[s]) / (xbase[s + 1] - xbase[s]);
    }
    float w1 = width[s], w2 = width[s + 1];
    float f = t * w2 / (w1 + (w2 - w1) * t);
    for (int c = 0; c < 3; ++c) {
      long long a = irgbbase[3 * (s - 1) + c];
      long long b = irgbbase[3 * s + c];
      float v = static_cast<float>(b - a) * f + static_cast<float>(a) + 0.5f;
      irgb[3 * (j - 1) + c] = spectrum_component(v);
    }
  }
  COLORSPECTRUMRGB(ncols, irgb);
}

void COLORSPECTRUMRGB(const int& ncols, const int irgb[]) {
  const CallThatCanFail call;
  // A negative count would shrink the table below its named colours.
  if (ncols < 0) {
    std::string items;
    field_text(items, "COLORSPECTRUMRGB: Negative number of colors: ");
    free_int(items, ncols);
    console_free(items);
    return;
  }
  if (colori().ncolors <= 0 || colori().ncolors > DefaultColors) COLORMAPDEFAULT();
  if (static_cast<long long>(colori().ncolors) + ncols > MaxColors) {
    console_free("COLORSPECTRUMRGB: Too many colors specified.");
    return;
  }
  colori().ispec = colori().ncolors + 1;
  for (int j = 1; j <= ncols; ++j) {
    const int* c = irgb + 3 * (j - 1);
    set_color_entry(colori().ispec + j - 1, pack_rgb(c[0], c[1], c[2]), "SPECTRUM");
  }
  colori().nspec = ncols;
  colori().ncolors = colori().ispec + ncols - 1;
}

void reset_colors() {
  colori() = {};
  colorc() = {};
}
