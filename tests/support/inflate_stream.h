// One zlib stream inflated whole: what the PDF device packs its content
// streams into.  Shared by the tests' reading of a PDF's drawing
// (pdf_content.cpp) and the fuzz target's PDF checker (fuzz/vector_check.cpp),
// so it depends on zlib alone.
#pragma once

#include <string>
#include <string_view>

// Appends the inflated bytes of `in` to `out`; false unless `in` is one
// complete stream with nothing after it.
bool inflate_stream(std::string_view in, std::string& out);
