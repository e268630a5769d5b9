#include "render_compare.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "plt_internal.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

bool run(const std::string& command) { return std::system((command + " 2>render.log").c_str()) == 0; }

// The files of a directory whose names begin with `prefix`, sorted.
std::vector<std::string> files_starting(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(e.path().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string fresh_dir(const std::string& name) {
  fs::remove_all(name);
  fs::create_directories(name);
  return name;
}

// The pages of a PostScript file that are turned for a landscape plot: the
// page's prolog has the rotation.
std::vector<bool> landscape_pages(const std::string& file) {
  std::vector<bool> pages;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("%%Page:", 0) == 0) pages.push_back(false);
    if (line == "% Rotate and translate for Landscape format" && !pages.empty()) pages.back() = true;
  }
  return pages;
}

// The portrait sheet turned a quarter to the right, as a viewer shows a
// page of /Rotate 90: the sheet's left edge becomes the top.
Image upright(const Image& sheet) {
  Image u;
  u.w = sheet.h;
  u.h = sheet.w;
  u.rgb.resize(sheet.rgb.size());
  for (int y = 0; y < u.h; ++y)
    for (int x = 0; x < u.w; ++x) std::copy_n(sheet.at(y, sheet.h - 1 - x), 3, &u.rgb[(static_cast<size_t>(y) * u.w + x) * 3]);
  return u;
}

// A box average of width 2r + 1 along rows, then along columns (white
// beyond the edges).
void box_blur(Image& im, int r) {
  const int n = 2 * r + 1;
  std::vector<unsigned char> out(im.rgb.size());
  std::vector<int> sums;
  for (int y = 0; y < im.h; ++y) {
    const unsigned char* row = &im.rgb[static_cast<size_t>(y) * im.w * 3];
    unsigned char* dst = &out[static_cast<size_t>(y) * im.w * 3];
    for (int c = 0; c < 3; ++c) {
      int s = 255 * r;
      for (int i = 0; i < r; ++i) s += i < im.w ? row[i * 3 + c] : 255;
      for (int x = 0; x < im.w; ++x) {
        s += x + r < im.w ? row[(x + r) * 3 + c] : 255;
        dst[x * 3 + c] = static_cast<unsigned char>((s + n / 2) / n);
        s -= x - r >= 0 ? row[(x - r) * 3 + c] : 255;
      }
    }
  }
  // Columns: running sums of whole rows, so memory is read row by row.
  const size_t stride = static_cast<size_t>(im.w) * 3;
  sums.assign(stride, 255 * r);
  auto row_of = [&](int y) -> const unsigned char* { return y >= 0 && y < im.h ? &out[y * stride] : nullptr; };
  for (int y = 0; y < r; ++y) {
    const unsigned char* p = row_of(y);
    for (size_t i = 0; i < stride; ++i) sums[i] += p ? p[i] : 255;
  }
  for (int y = 0; y < im.h; ++y) {
    const unsigned char* add = row_of(y + r);
    unsigned char* dst = &im.rgb[y * stride];
    for (size_t i = 0; i < stride; ++i) {
      sums[i] += add ? add[i] : 255;
      dst[i] = static_cast<unsigned char>((sums[i] + n / 2) / n);
    }
    const unsigned char* drop = row_of(y - r);
    for (size_t i = 0; i < stride; ++i) sums[i] -= drop ? drop[i] : 255;
  }
}

}  // namespace

std::string missing_readers() {
  std::string missing;
  for (const char* p : {"gs", "pdftoppm", "rsvg-convert", "qpdf", "xmllint"})
    if (!have(p)) missing += std::string(missing.empty() ? "" : " ") + p;
  return missing;
}

Image read_png(const std::string& path) {
  Image im;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return im;
  png.format = PNG_FORMAT_RGB;
  im.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, im.rgb.data(), 0, nullptr)) {
    im.rgb.clear();
    return im;
  }
  im.w = static_cast<int>(png.width);
  im.h = static_cast<int>(png.height);
  return im;
}

void save_png(const Image& image, const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.w);
  png.height = static_cast<png_uint_32>(image.h);
  png.format = PNG_FORMAT_RGB;
  png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr);
}

Image Pages::page(size_t i) const {
  Image im = read_png(files[i]);
  return i < turned.size() && turned[i] ? upright(im) : im;
}

Pages pages_of_ps(const std::string& file, Rules rules) {
  const std::string dir = fresh_dir(rules == Rules::Exact ? "render_ps_exact" : "render_ps");
  // Letter paper, as the PostScript device assumes; antialiased.
  std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r" + std::to_string(Dpi) +
                    " -dGraphicsAlphaBits=4 -dDEVICEWIDTHPOINTS=612 -dDEVICEHEIGHTPOINTS=792 -dFIXEDMEDIA"
                    " -sOutputFile=" + dir + "/p%03d.png";
  if (rules == Rules::Exact) cmd += " -c '0 0 .setfilladjust2 false setstrokeadjust' -f";
  if (!run(cmd + " '" + file + "'")) return {};
  return {files_starting(dir, "p"), landscape_pages(file)};
}

Pages pages_of_pdf_gs(const std::string& file) {
  const std::string dir = fresh_dir("render_pdf_gs");
  if (!run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r" + std::to_string(Dpi) +
           " -dGraphicsAlphaBits=4 -sOutputFile=" + dir + "/p%03d.png '" + file + "'"))
    return {};
  return {files_starting(dir, "p"), {}};
}

Pages pages_of_pdf_poppler(const std::string& file) {
  const std::string dir = fresh_dir("render_pdf_poppler");
  if (!run("pdftoppm -png -r " + std::to_string(Dpi) + " '" + file + "' " + dir + "/p")) return {};
  return {files_starting(dir, "p"), {}};
}

Image page_of_svg(const std::string& file) {
  const std::string out = fresh_dir("render_svg") + "/page.png";
  if (!run("rsvg-convert -d " + std::to_string(Dpi) + " -p " + std::to_string(Dpi) + " -b white '" + file + "' -o " + out))
    return {};
  return read_png(out);
}

std::string Difference::describe() const {
  if (x < 0) return "the pages differ in size";
  return "largest difference " + std::to_string(largest) + " at pixel (" + std::to_string(x) + ", " +
         std::to_string(y) + "), point (" + std::to_string(x * 72 / Dpi) + ", " + std::to_string(y * 72 / Dpi) +
         ") from the top left";
}

Difference compare(const Image& reference, const Image& candidate, int radius) {
  Difference d;
  if (reference.w != candidate.w || reference.h != candidate.h || reference.w == 0) return d;
  Image a = reference, b = candidate;
  for (Image* im : {&a, &b}) {
    box_blur(*im, radius);
    box_blur(*im, radius);
  }
  d.largest = 0.0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int diff = std::abs(a.at(x, y)[c] - b.at(x, y)[c]);
        if (diff > d.largest) {
          d.largest = diff;
          d.x = x;
          d.y = y;
        }
      }
  return d;
}

void save_difference(const Image& reference, const Image& candidate, const std::string& path) {
  if (reference.w != candidate.w || reference.h != candidate.h) return;
  Image d = reference;
  for (size_t i = 0; i < d.rgb.size(); i += 3) {
    int m = 0;
    for (int c = 0; c < 3; ++c) m = std::max(m, std::abs(reference.rgb[i + c] - candidate.rgb[i + c]));
    // Differences in red, the reference's ink in light grey.
    const bool ink = reference.rgb[i] < 250 || reference.rgb[i + 1] < 250 || reference.rgb[i + 2] < 250;
    d.rgb[i] = 255;
    d.rgb[i + 1] = d.rgb[i + 2] = static_cast<unsigned char>(m > 40 ? 255 - m : ink ? 200 : 255);
    if (m <= 40 && ink) d.rgb[i] = 200;
  }
  save_png(d, path);
}

double inked_share(const Image& image) {
  if (image.w == 0) return 0.0;
  size_t inked = 0;
  for (size_t i = 0; i < image.rgb.size(); i += 3)
    inked += image.rgb[i] < 250 || image.rgb[i + 1] < 250 || image.rgb[i + 2] < 250;
  return static_cast<double>(inked) / (static_cast<double>(image.w) * image.h);
}

namespace {

// How close each reader comes to Ghostscript's drawing of the PostScript,
// after both pictures are blurred alike.  Measured on sound files:
// Ghostscript on the PDF differs by 3 at most, but by 12 where a long
// dashed path ends a dash a pixel apart (the two interpreters sum the
// dashes in other precisions); pdftoppm, whose pixel rules differ, by
// about 20 at radius 4; rsvg-convert by 8 against Ghostscript's exact
// coverage, and by 16 where a dash ends on a corner (Ghostscript draws the
// round join there, cairo does not).  A pen a fifth wider, a dash of other
// lengths, another colour or a quarter point's shift each give 14 or more
// at radius 2 (Ghostscript), 20 or more against exact coverage.
struct Reading {
  const char* reader;
  char tag;  // in the name of a difference picture
  int radius;
  double tolerance;
};
constexpr Reading kPdfByGs = {"the PDF by Ghostscript", 'g', 2, 12.0};
constexpr Reading kPdfByPoppler = {"the PDF by pdftoppm", 'p', 4, 32.0};
constexpr Reading kSvgByRsvg = {"the SVG by rsvg-convert", 's', 2, 18.0};

void expect_close(const Image& reference, const Image& candidate, const Reading& r, const std::string& page) {
  ASSERT_GT(candidate.w, 0) << r.reader << " drew nothing of " << page;
  const Difference d = compare(reference, candidate, r.radius);
  EXPECT_LE(d.largest, r.tolerance) << r.reader << ", " << page << ": " << d.describe();
  if (d.largest > r.tolerance) save_difference(reference, candidate, page + "-" + r.tag + "-difference.png");
}

int shell(const std::string& command) { return std::system((command + " >shell.log 2>&1").c_str()); }

}  // namespace

// Under ThreadSanitizer (the window tests' build) the pictures are not
// compared: the instrumented comparison takes minutes and checks no thread.
#if defined(__SANITIZE_THREAD__)
constexpr bool ComparePictures = false;
#else
constexpr bool ComparePictures = true;
#endif

void expect_readers_agree(const std::string& base, int pages) {
  auto svg_of = [&](int i) { return pages == 1 ? base + ".svg" : numbered_file_name(base + ".svg", i); };
  EXPECT_EQ(shell("qpdf --check '" + base + ".pdf'"), 0) << read_file("shell.log");
  EXPECT_EQ(read_file("shell.log").find("WARNING"), std::string::npos) << read_file("shell.log");
  for (int i = 0; i < pages; ++i)
    EXPECT_EQ(shell("xmllint --noout '" + svg_of(i) + "'"), 0) << svg_of(i) << ": " << read_file("shell.log");
  if (!ComparePictures) {
    EXPECT_EQ(shell("qpdf --show-npages '" + base + ".pdf'"), 0);
    EXPECT_EQ(read_file("shell.log"), std::to_string(pages) + "\n");
    return;
  }
  const Pages ps = pages_of_ps(base + ".ps", Rules::Ghostscript);
  const Pages ps_exact = pages_of_ps(base + ".ps", Rules::Exact);
  const Pages pdf_gs = pages_of_pdf_gs(base + ".pdf");
  const Pages pdf_poppler = pages_of_pdf_poppler(base + ".pdf");
  ASSERT_EQ(ps.size(), static_cast<size_t>(pages));
  ASSERT_EQ(ps_exact.size(), ps.size());
  ASSERT_EQ(pdf_gs.size(), ps.size());
  ASSERT_EQ(pdf_poppler.size(), ps.size());
  for (int i = 0; i < pages; ++i) {
    const std::string page = base + " page " + std::to_string(i + 1);
    const Image reference = ps.page(i);
    // A blank page would agree with a blank page.  (Later pages may be
    // blank: a plot may go on in white.)
    if (i == 0) {
      EXPECT_GT(inked_share(reference), 0.0001) << page;
    }
    expect_close(reference, pdf_gs.page(i), kPdfByGs, page);
    expect_close(reference, pdf_poppler.page(i), kPdfByPoppler, page);
    expect_close(ps_exact.page(i), page_of_svg(svg_of(i)), kSvgByRsvg, page);
  }
}
