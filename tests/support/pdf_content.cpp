/*
 * Collects a PDF's drawing content by scanning its bytes for compressed streams and joining their
 * inflated text in file order.
 */
#include "pdf_content.h"

#include <cstdlib>
#include <string_view>

#include "inflate_stream.h"

#include "test_support.h"

std::string pdf_content(const std::string& file) {
  const std::string all = read_bytes(file);
  const std::string head = "/Filter/FlateDecode>>stream\n";
  std::string content;
  for (size_t at = all.find("<</Length "); at != std::string::npos; at = all.find("<</Length ", at + 1)) {
    const size_t length = std::strtoul(all.c_str() + at + 10, nullptr, 10);
    const size_t data = all.find(head, at) + head.size();
    // One stream that fails to inflate empties the whole result.
    if (!inflate_stream(std::string_view(all).substr(data, length), content)) return "";
  }
  return content;
}
