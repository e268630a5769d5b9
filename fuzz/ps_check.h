// Well-formedness of a PostScript file written by the PostScript device:
// header, pages with their prolog and drawing records, bounding boxes and a
// trailer whose page count agrees with the pages in the file.
#pragma once

#include <string>
#include <string_view>

namespace pltfuzz {

// The whole of a file, read in blocks; false when it cannot be read.  As
// text, a Windows record end (CR LF) is read as a line end.
bool read_whole_file(const std::string& path, std::string& text, bool as_text = false);

// A text buffer of this thread's for read_whole_file, kept from one file to
// the next so that its room is reused (the checkers read every file into it).
std::string& reused_text();

// "" when the file is well formed, else the first fault and its line number.
std::string check_ps_text(std::string_view text);

// The same for a file on disk.
std::string check_ps_file(const std::string& path);

}  // namespace pltfuzz
