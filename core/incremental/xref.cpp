/*
 * Formats the closing part of an appended revision as text: entries sorted by number and grouped
 * into runs of consecutive numbers, then the trailer and startxref.
 */
#include "core/incremental/xref.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kalvex::incremental::xref {

Bytes build_appended_xref(std::vector<Entry> entries, std::uint64_t startxref, std::uint32_t size,
                          std::string_view root, std::string_view id, std::uint64_t prev,
                          const std::optional<std::string>& info) {
  std::ranges::stable_sort(entries, {}, &Entry::number);
  std::string text = "xref\n";
  // Object 0 heads the list as the free entry; it joins a run starting at 1.
  std::size_t i = 0;
  std::uint32_t run_start = 0;
  std::vector<std::string> rows{"0000000000 65535 f \n"};
  auto flush = [&] {
    text += fmt::format("{} {}\n", run_start, rows.size());
    for (const std::string& row : rows) text += row;
    rows.clear();
  };
  for (; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    // A gap in the numbers closes the run. Entries 5, 6 and 9 give the headers "0 1", "5 2" and "9
    // 1"; entries 1 and 2 join object 0 under "0 3".
    if (e.number != run_start + rows.size()) {
      flush();
      run_start = e.number;
    }
    // The fixed widths and the space before the newline make each row the 20 bytes the format
    // demands.
    rows.push_back(fmt::format("{:010} {:05} n \n", e.offset, e.generation));
  }
  flush();
  text += fmt::format("trailer\n<</Size {}/Root {}", size, root);
  if (info) text += "/Info " + *info;
  text += fmt::format("/ID {}/Prev {}>>\nstartxref\n{}\n%%EOF\n", id, prev, startxref);
  return to_bytes(text);
}

}  // namespace kalvex::incremental::xref
