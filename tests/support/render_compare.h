// Pages drawn by independent readers of the files libPlt writes, and their
// comparison with Ghostscript's drawing of the colour PostScript of the
// same plot: PostScript and PDF by Ghostscript, PDF by pdftoppm, SVG by
// rsvg-convert, all at Dpi dots per inch, antialiased, on white.
#pragma once

#include <string>
#include <vector>

constexpr int Dpi = 288;  // four pixels a point: pen 1 (0.25 pt) is one pixel wide

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;  // rows from the top, three bytes a pixel
  const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

// The programs the comparisons need; the missing ones named, "" when all are there.
std::string missing_readers();

Image read_png(const std::string& path);

// How Ghostscript draws the reference.  Its own rules widen thin lines and
// fills to whole pixels, as pdftoppm does; exact coverage is how cairo
// (rsvg-convert) draws.
enum class Rules { Ghostscript, Exact };

// The pages a reader drew, kept as files and read one at a time.
struct Pages {
  std::vector<std::string> files;
  std::vector<bool> turned;  // drawn turned on the portrait sheet
  size_t size() const { return files.size(); }
  // Page i as it is seen: a landscape page, drawn turned on the portrait
  // sheet, turned back upright as a viewer shows a page of /Rotate 90.
  Image page(size_t i) const;
};
// Each page of a PostScript file by Ghostscript; of a PDF file by
// Ghostscript and by pdftoppm; an SVG file by rsvg-convert.
Pages pages_of_ps(const std::string& file, Rules rules);
Pages pages_of_pdf_gs(const std::string& file);
Pages pages_of_pdf_poppler(const std::string& file);
Image page_of_svg(const std::string& file);

// Both pictures blurred alike (a triangle of half-width 2 * radius + 1
// pixels), which forgives the readers' different pixel rules along edges
// but not a line of another width, dash, colour or place: the largest
// difference of one colour part, 0 to 255, and where.
struct Difference {
  double largest = 1e9;  // when the sizes differ
  int x = -1, y = -1;
  std::string describe() const;
};
Difference compare(const Image& reference, const Image& candidate, int radius);

// Writes a picture of where two pages differ (for a failing case).
void save_difference(const Image& reference, const Image& candidate, const std::string& path);
void save_png(const Image& image, const std::string& path);

// The share of the page's pixels that are not white.
double inked_share(const Image& image);

// The pages of base.ps, base.pdf and base.svg, drawn from one plot,
// compared reader by reader with Ghostscript's drawing of the PostScript
// (GoogleTest expectations); the PDF checked by qpdf and every SVG file by
// xmllint.  An SVG file a page: base.svg for a plot of one page, base000.svg
// onward for more.  Under ThreadSanitizer only the files' validity and
// their count of pages are checked.
void expect_readers_agree(const std::string& base, int pages);
