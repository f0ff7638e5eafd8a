#include "core/verify/pdf/contents_window.hpp"

namespace kalvex::verify::pdf {

std::vector<ContentsWindow> contents_windows(std::string_view file) {
  constexpr std::string_view kKey = "/Contents <";
  std::vector<ContentsWindow> windows;
  std::size_t pos = 0;
  while (true) {
    const std::size_t found = file.find(kKey, pos);
    if (found == std::string_view::npos) break;
    const std::size_t start = found + kKey.size() - 1;
    const std::size_t end = file.find('>', start);
    if (end == std::string_view::npos) break;
    windows.push_back({start, end});
    pos = end + 1;
  }
  return windows;
}

}  // namespace kalvex::verify::pdf
