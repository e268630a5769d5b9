/*
 * Inflates zlib data through a fixed buffer, appending each round's output until the stream ends
 * or inflate reports an error.
 */
#include "inflate_stream.h"

#include <zlib.h>

bool inflate_stream(std::string_view in, std::string& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  char buf[65536];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  // Bytes appended before a failure stay in `out`.
  return rc == Z_STREAM_END && z.avail_in == 0;
}
