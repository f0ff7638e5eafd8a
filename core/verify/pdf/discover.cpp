#include "core/verify/pdf/discover.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "base/hex.hpp"
#include "core/verify/pdf/byte_ranges.hpp"
#include "core/verify/pdf/coverage.hpp"
#include "core/verify/pdf/signature_dictionary.hpp"

namespace kalvex::verify::pdf {
namespace {

// A /Contents value: `start` is its '<', `end` the first '>' after it.
struct ContentsWindow {
  std::size_t start = 0;
  std::size_t end = 0;
};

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

std::optional<std::uint64_t> checked_sum(std::uint64_t a, std::uint64_t b) {
  if (a > std::numeric_limits<std::uint64_t>::max() - b) return std::nullopt;
  return a + b;
}

// `windows` are in file order, so a crafted file with many /ByteRange arrays
// and many values costs a binary search per array, not a pass over all.
const ContentsWindow* window_at(const std::vector<ContentsWindow>& windows, std::uint64_t start) {
  const auto it = std::ranges::lower_bound(windows, start, {}, &ContentsWindow::start);
  return it != windows.end() && it->start == start ? &*it : nullptr;
}

std::optional<SignatureInstance> pair(ByteView pdf, const std::array<std::uint64_t, 4>& range,
                                      const std::vector<ContentsWindow>& windows) {
  const auto [a, b, c, d] = range;
  const auto first_end = checked_sum(a, b);
  const auto second_end = checked_sum(c, d);
  if (!first_end || !second_end) return std::nullopt;
  const ContentsWindow* window = window_at(windows, *first_end);
  if (window == nullptr) return std::nullopt;
  if (*first_end > pdf.size() || *second_end > pdf.size() || c < window->end) return std::nullopt;

  const std::string_view file = as_text(pdf);
  auto cms = hex::decode(file.substr(window->start + 1, window->end - window->start - 1));
  if (!cms) return std::nullopt;

  SignatureInstance instance;
  instance.byte_range = range;
  instance.cms_der = std::move(*cms);
  instance.signed_content.reserve(b + d);
  instance.signed_content.assign(pdf.begin() + a, pdf.begin() + *first_end);
  instance.signed_content.insert(instance.signed_content.end(), pdf.begin() + c,
                                 pdf.begin() + *second_end);
  instance.is_doc_timestamp = names_doc_timestamp(file, window->start, window->end);
  return instance;
}

}  // namespace

std::vector<SignatureInstance> discover_signatures(ByteView pdf, const DssReader& read_dss) {
  const std::string_view file = as_text(pdf);
  const std::vector<ContentsWindow> windows = contents_windows(file);
  std::vector<SignatureInstance> instances;
  for (const auto& range : find_byteranges(file)) {
    if (auto instance = pair(pdf, range, windows)) instances.push_back(std::move(*instance));
  }
  assign_coverage(instances, pdf, read_dss);
  return instances;
}

std::vector<SignatureInstance> discover_signatures(ByteView pdf) {
  return discover_signatures(pdf, DssReader{});
}

}  // namespace kalvex::verify::pdf
