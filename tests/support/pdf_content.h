// The drawing of a PDF file this library wrote: its content streams,
// inflated, in the order written ("" when a stream does not inflate).
#pragma once

#include <string>

std::string pdf_content(const std::string& file);
