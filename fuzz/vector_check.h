// Well-formedness of the files the PDF and SVG devices write.
//   PDF: the header, every object where the cross-reference table says it
//   is, each content stream of its stated length that inflates to drawing
//   operators with the right operands, pages that name streams, and the
//   trailer.
//   SVG: the XML declaration, one svg element with its groups closed, and
//   path data of moves and lines in whole numbers.
#pragma once

#include <string>

namespace pltfuzz {

// "" when the file is well formed, else the first fault.
std::string check_pdf_file(const std::string& path);
std::string check_svg_file(const std::string& path);

}  // namespace pltfuzz
