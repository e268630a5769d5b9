/*
 * Turns PostScript, PDF and SVG files into page images by running outside programs through the
 * shell, then measures how far two images differ. A renderer writes its PNG files into a directory
 * of its own under the working directory, and the Pages it returns holds only their paths, which
 * are read when a page is asked for. A second call of the same renderer empties that directory, so
 * take the images of one file before rendering the next. Failure shows as empty Pages or as an
 * image of width 0. Images are packed RGB, three bytes to a pixel, top row first.
 */
#include "render_compare.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Each run overwrites render.log, so it holds the messages of the latest command only.
bool run(const std::string& command) { return std::system((command + " 2>render.log").c_str()) == 0; }

// The files of a directory whose names begin with `prefix`, sorted.
std::vector<std::string> files_starting(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(e.path().string());
  }
  // Directory order is unspecified; the zero-padded page numbers make name order page order, which
  // the indices into the landscape flags rely on.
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
    // A rotation line ahead of the first %%Page has no page to mark and is passed over.
    if (line == "% Rotate and translate for Landscape format" && !pages.empty()) pages.back() = true;
  }
  return pages;
}

// The portrait sheet turned a quarter to the right, as a viewer shows a
// page of /Rotate 90: the sheet's left edge becomes the top.
Image upright(const Image& sheet) {
  // Pixel (x, y) comes from column y, row h - 1 - x of the sheet: its bottom left corner lands at
  // the top left, its top left corner at the top right.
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
      // The sum starts with the r white pixels left of the edge and the first r of the row; each
      // step adds the pixel at x + r before dividing and drops the one at x - r after. With r = 1,
      // a black pixel between white ones gives (510 + 1) / 3 = 170 at itself and at both
      // neighbours.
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
  // The row pass is complete in `out`, so this pass can write its results straight into the image.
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
  // Width and height are set only after a full read, so a broken file gives the same empty image
  // as an absent one.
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
  // Renderers that already deliver upright pages leave `turned` empty, and their images pass
  // unchanged.
  return i < turned.size() && turned[i] ? upright(im) : im;
}

Pages pages_of_ps(const std::string& file, Rules rules) {
  // The two rules have separate directories, so an exact and an ordinary rendering of one file can
  // be compared.
  const std::string dir = fresh_dir(rules == Rules::Exact ? "render_ps_exact" : "render_ps");
  // Letter paper, as the PostScript device assumes; antialiased.
  std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r" + std::to_string(Dpi) +
                    " -dGraphicsAlphaBits=4 -dDEVICEWIDTHPOINTS=612 -dDEVICEHEIGHTPOINTS=792 -dFIXEDMEDIA"
                    " -sOutputFile=" + dir + "/p%03d.png";
  // Switches off the widening of fills and the snapping of strokes to pixels. The closing -f ends
  // the PostScript given after -c, so that the next argument is taken as a file.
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
  // An SVG page is transparent where nothing is drawn and read_png keeps no alpha, so the white
  // paper has to be put in here.
  if (!run("rsvg-convert -d " + std::to_string(Dpi) + " -p " + std::to_string(Dpi) + " -b white '" + file + "' -o " + out))
    return {};
  return read_png(out);
}

std::string Difference::describe() const {
  if (x < 0) return "the pages differ in size";
  // Points are whole numbers, cut by the integer division, and y counts downwards, unlike
  // PostScript's own.
  return "largest difference " + std::to_string(largest) + " at pixel (" + std::to_string(x) + ", " +
         std::to_string(y) + "), point (" + std::to_string(x * 72 / Dpi) + ", " + std::to_string(y * 72 / Dpi) +
         ") from the top left";
}

// Both images are blurred before the comparison, so that edge pixels which two renderers shade
// differently count little while missing or shifted drawing still shows. A single pixel off by 90
// on white counts as 10 at radius 1; an area wider than the blur keeps its full difference. Images
// of unequal size, or an empty reference, return before any pixel is compared.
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
        // Being strict, this keeps the first pixel, in row order, of those that share the largest
        // difference.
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
    // A difference of 100 gives (255, 155, 155), and a larger one a deeper red. Up to 40 the pixel
    // counts as equal: grey 200 on the reference's ink, white elsewhere. These are unblurred
    // differences, so thin edges can show red where compare finds little.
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
