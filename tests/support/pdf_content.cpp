#include "pdf_content.h"

#include <zlib.h>

#include <cstdlib>

#include "test_support.h"

std::string pdf_content(const std::string& file) {
  const std::string all = read_bytes(file);
  const std::string head = "/Filter/FlateDecode>>stream\n";
  std::string content;
  for (size_t at = all.find("<</Length "); at != std::string::npos; at = all.find("<</Length ", at + 1)) {
    const size_t length = std::strtoul(all.c_str() + at + 10, nullptr, 10);
    const size_t data = all.find(head, at) + head.size();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return "";
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(all.data() + data));
    z.avail_in = static_cast<uInt>(length);
    char buf[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      rc = inflate(&z, Z_NO_FLUSH);
      content.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return "";
  }
  return content;
}
