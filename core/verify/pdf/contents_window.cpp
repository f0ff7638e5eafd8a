/*
 * Pairs /Contents keys with the angle-bracketed text after them in one forward text search,
 * without parsing objects.
 */
#include "core/verify/pdf/contents_window.hpp"

namespace kalvex::verify::pdf {
namespace {

// The explicit length keeps the leading NUL, which would otherwise end the string.
constexpr std::string_view kPdfWhiteSpace{"\0\t\n\f\r ", 6};

}  // namespace

std::vector<ContentsWindow> contents_windows(std::string_view file) {
  constexpr std::string_view kKey = "/Contents";
  std::vector<ContentsWindow> windows;
  std::size_t pos = 0;
  while (true) {
    const std::size_t found = file.find(kKey, pos);
    if (found == std::string_view::npos) break;
    const std::size_t start = file.find_first_not_of(kPdfWhiteSpace, found + kKey.size());
    if (start == std::string_view::npos) break;
    if (file[start] != '<') {
      // Resumes at this byte, not after it, since it may begin the next key.
      pos = start;
      continue;
    }
    const std::size_t end = file.find('>', start);
    if (end == std::string_view::npos) break;
    windows.push_back({start, end});
    pos = end + 1;
  }
  return windows;
}

}  // namespace kalvex::verify::pdf
