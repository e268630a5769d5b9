// Reading PNG pages back and holding them against Ghostscript's rendering
// of the PostScript of the same plot: the PNG decoded with libpng's own
// reader, the PostScript rendered by Ghostscript (antialiased, on a fixed
// letter sheet) and, for a landscape page, turned back so that the plot's
// x axis runs along the image's width as it does in the PNG.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace pngtest {

// An RGB image, rows from the top.
struct Image {
  int w = 0, h = 0;
  bool grey = false;  // the file held one grey channel (expanded here)
  std::vector<unsigned char> rgb;
  const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
  bool is(int x, int y, int r, int g, int b) const {
    const unsigned char* p = at(x, y);
    return p[0] == r && p[1] == g && p[2] == b;
  }
};

inline Image read_png(const std::string& path) {
  Image img;
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&im, path.c_str())) return img;
  img.grey = (im.format & PNG_FORMAT_FLAG_COLOR) == 0;
  im.format = PNG_FORMAT_RGB;
  img.rgb.resize(PNG_IMAGE_SIZE(im));
  if (!png_image_finish_read(&im, nullptr, img.rgb.data(), 0, nullptr)) {
    img.rgb.clear();
    return img;
  }
  img.w = static_cast<int>(im.width);
  img.h = static_cast<int>(im.height);
  return img;
}

// A binary PPM as Ghostscript writes it (a comment line after the magic).
inline Image read_ppm(const std::string& path) {
  Image img;
  const std::string d = read_file(path);
  std::size_t i = 0;
  std::vector<std::string> tokens;
  while (tokens.size() < 4 && i < d.size()) {
    if (std::isspace(static_cast<unsigned char>(d[i]))) {
      ++i;
    } else if (d[i] == '#') {
      while (i < d.size() && d[i] != '\n') ++i;
    } else {
      std::size_t j = i;
      while (j < d.size() && !std::isspace(static_cast<unsigned char>(d[j]))) ++j;
      tokens.push_back(d.substr(i, j - i));
      i = j;
    }
  }
  if (tokens.size() < 4 || tokens[0] != "P6") return img;
  ++i;
  const int w = std::atoi(tokens[1].c_str()), h = std::atoi(tokens[2].c_str());
  if (d.size() < i + static_cast<size_t>(w) * h * 3) return img;
  img.w = w;
  img.h = h;
  img.rgb.assign(d.begin() + static_cast<long>(i), d.begin() + static_cast<long>(i) + static_cast<long>(w) * h * 3);
  return img;
}

// The landscape PostScript page lies on the sheet turned a quarter: the
// frame is translated by the page height and rotated 90 degrees, so frame
// point (X, Y) is sheet point (612 - Y, X).  Column c of the PNG (X) is
// sheet row h - 1 - c counted from the top, row r (612 - Y) is sheet column r.
inline Image turned_to_landscape(const Image& sheet) {
  Image img;
  img.w = sheet.h;
  img.h = sheet.w;
  img.rgb.resize(sheet.rgb.size());
  for (int r = 0; r < img.h; ++r)
    for (int c = 0; c < img.w; ++c)
      for (int k = 0; k < 3; ++k) img.rgb[(static_cast<size_t>(r) * img.w + c) * 3 + k] = sheet.at(r, sheet.h - 1 - c)[k];
  return img;
}

#ifdef _WIN32
// Under Wine the Windows build's tests read their pages with the Linux
// Ghostscript beside it: Wine's start /unix runs a program of the host.
inline const char* const GhostscriptCommand = "start /wait /unix /usr/bin/gs";
inline bool have_ghostscript() {
  std::FILE* gs = std::fopen("Z:/usr/bin/gs", "rb");
  if (gs) std::fclose(gs);
  return gs != nullptr;
}
inline const char Quote = '"';
#else
inline const char* const GhostscriptCommand = "gs";
inline bool have_ghostscript() { return std::system("command -v gs >/dev/null 2>&1") == 0; }
inline const char Quote = '\'';
#endif

// Every page of a PostScript file as Ghostscript draws it at `dpi`,
// antialiased, on a letter sheet; landscape pages turned as the PNG is.
inline std::vector<Image> ghostscript_pages(const std::string& ps, bool landscape, int dpi = 100) {
  const std::string cmd = std::string(GhostscriptCommand) + " -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" + std::to_string(dpi) +
                          " -dGraphicsAlphaBits=4 -sPAPERSIZE=letter -dFIXEDMEDIA"
                          " -sOutputFile=gs_page%03d.ppm " + Quote + ps + Quote + " >gs.log 2>&1";
  std::vector<Image> pages;
  if (std::system(cmd.c_str()) != 0) return pages;
  for (int k = 1;; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "gs_page%03d.ppm", k);
    Image sheet = read_ppm(name);
    if (sheet.w == 0) break;
    std::remove(name);
    pages.push_back(landscape ? turned_to_landscape(sheet) : sheet);
  }
  return pages;
}

// How far two renderings of one page are apart, over blocks of 4 x 4
// pixels.  Two antialiasing rasterizers spread an edge differently over
// the pixels it crosses, and Ghostscript draws lines thinner than a pixel
// lighter (the PNG draws them a pixel wide) and thicker ones a little
// wider; a block's mean colour still differs little unless something is
// drawn in another place, width, pattern or colour.  And where either
// page has ink in a block, the other has some there or in a neighbouring
// block, however faint: nothing is left out or added, thin lines included.
struct Agreement {
  double worst = 1e9;  // the largest difference of a block's mean, 0 .. 255
  double mean = 1e9;   // the mean of those differences
  int worst_x = -1, worst_y = -1;
  int unmatched = -1;  // blocks with ink in one page and none near in the other
  int unmatched_x = -1, unmatched_y = -1;
};

inline Agreement agreement(const Image& a, const Image& b) {
  Agreement r;
  if (a.w != b.w || a.h != b.h || a.w < 4 || a.h < 4) return r;
  constexpr int B = 4;
  const int bw = a.w / B, bh = a.h / B;
  // Per block: the mean of each channel, and how far its darkest channel's
  // mean lies from the paper's white.
  auto means = [&](const Image& img, std::vector<double>& m, std::vector<double>& ink) {
    m.assign(static_cast<size_t>(bw) * bh * 3, 0.0);
    ink.assign(static_cast<size_t>(bw) * bh, 0.0);
    for (int y = 0; y < bh * B; ++y)
      for (int x = 0; x < bw * B; ++x)
        for (int k = 0; k < 3; ++k) m[(static_cast<size_t>(y / B) * bw + x / B) * 3 + k] += img.at(x, y)[k];
    for (size_t i = 0; i < ink.size(); ++i) {
      for (int k = 0; k < 3; ++k) {
        m[i * 3 + k] /= B * B;
        ink[i] = std::max(ink[i], 255.0 - m[i * 3 + k]);
      }
    }
  };
  std::vector<double> ma, mb, inka, inkb;
  means(a, ma, inka);
  means(b, mb, inkb);
  double total = 0.0, worst = 0.0;
  for (size_t i = 0; i < ma.size(); ++i) {
    const double d = std::abs(ma[i] - mb[i]);
    total += d;
    if (d > worst) {
      worst = d;
      r.worst_x = static_cast<int>(i / 3 % bw) * B;
      r.worst_y = static_cast<int>(i / 3 / bw) * B;
    }
  }
  r.worst = worst;
  r.mean = total / static_cast<double>(ma.size());
  // Ink: a block's darkest channel a tenth of the way to black; "some":
  // the faintest trace, 2 levels.
  auto near_some = [&](const std::vector<double>& ink, int bx, int by) {
    for (int y = std::max(0, by - 1); y <= std::min(bh - 1, by + 1); ++y)
      for (int x = std::max(0, bx - 1); x <= std::min(bw - 1, bx + 1); ++x)
        if (ink[static_cast<size_t>(y) * bw + x] >= 2.0) return true;
    return false;
  };
  r.unmatched = 0;
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx) {
      const size_t i = static_cast<size_t>(by) * bw + bx;
      if ((inka[i] >= 25.0 && !near_some(inkb, bx, by)) || (inkb[i] >= 25.0 && !near_some(inka, bx, by))) {
        if (r.unmatched == 0) {
          r.unmatched_x = bx * B;
          r.unmatched_y = by * B;
        }
        ++r.unmatched;
      }
    }
  return r;
}

// The bounds a PNG page keeps to Ghostscript's rendering of the same page.
// A line thinner than a pixel holds a pixel's worth of ink across it in the
// PNG and about 0.6 in Ghostscript's: 0.4 * 4 / 16 of full ink, 26 levels,
// for each such line through a block, and a small marker crosses a block
// two or three times.
constexpr double WorstBlock = 80.0;
constexpr double MeanBlock = 2.0;

// Holds every PNG page against Ghostscript's rendering of the same page of
// the PostScript file; the PNG's shape tells a landscape page.
// Under Wine no Ghostscript can be run: there each page is only read back,
// and tools/compare_windows.sh holds the files, byte for byte, against the
// Linux build's, which are held against Ghostscript here.
inline void expect_like_ghostscript(const std::vector<std::string>& pngs, const std::string& ps) {
#ifdef _WIN32
  (void)ps;
  for (const std::string& name : pngs) EXPECT_GT(read_png(name).w, 0) << name << ": not a PNG that libpng reads";
  return;
#endif
  if (!have_ghostscript()) GTEST_SKIP() << "needs Ghostscript";
  ASSERT_FALSE(pngs.empty());
  const Image first = read_png(pngs[0]);
  ASSERT_GT(first.w, 0) << pngs[0] << ": not a PNG that libpng reads";
  const std::vector<Image> pages = ghostscript_pages(ps, first.w > first.h);
  ASSERT_EQ(pages.size(), pngs.size()) << read_file("gs.log");
  for (size_t k = 0; k < pngs.size(); ++k) {
    SCOPED_TRACE(pngs[k]);
    const Image png = read_png(pngs[k]);
    ASSERT_GT(png.w, 0) << "not a PNG that libpng reads";
    ASSERT_EQ(png.w, pages[k].w);
    ASSERT_EQ(png.h, pages[k].h);
    const Agreement a = agreement(png, pages[k]);
    EXPECT_LE(a.worst, WorstBlock) << "at block (" << a.worst_x << ", " << a.worst_y << ")";
    EXPECT_LE(a.mean, MeanBlock);
    EXPECT_EQ(a.unmatched, 0) << "first at block (" << a.unmatched_x << ", " << a.unmatched_y << ")";
  }
}

}  // namespace pngtest
