#include "core/verify/pdf/signature_dictionary.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kalvex::verify::pdf {
namespace {

constexpr std::size_t kHeadFallback = 512;
constexpr std::string_view kTimestampNames[] = {"ETSI.RFC3161", "DocTimeStamp"};

// The occurrences of a pattern in a file from `from` on, overlapping ones
// included, for queries whose positions never decrease: each query moves one
// cursor on, so all of them together cost one search through the rest of the
// file.
class Occurrences {
 public:
  Occurrences(std::string_view file, std::string_view pattern, std::size_t from)
      : file_(file), pattern_(pattern), next_(file.find(pattern, from)) {}

  // The last occurrence that ends at or before `limit`.
  std::optional<std::size_t> last_ending_by(std::size_t limit) {
    while (next_ != std::string_view::npos && next_ + pattern_.size() <= limit) {
      last_ = next_;
      next_ = file_.find(pattern_, next_ + 1);
    }
    return last_;
  }

  // The first occurrence that starts at or after `from`.
  std::optional<std::size_t> first_from(std::size_t from) {
    while (next_ != std::string_view::npos && next_ < from) next_ = file_.find(pattern_, next_ + 1);
    if (next_ == std::string_view::npos) return std::nullopt;
    return next_;
  }

  std::size_t length() const { return pattern_.size(); }

 private:
  std::string_view file_;
  std::string_view pattern_;
  std::size_t next_;
  std::optional<std::size_t> last_;
};

std::vector<Occurrences> timestamp_names(std::string_view file, std::size_t from) {
  std::vector<Occurrences> names;
  for (const std::string_view name : kTimestampNames) names.emplace_back(file, name, from);
  return names;
}

// Where each value's head begins: the last "<<" that ends at or before its
// '<', else 512 bytes before it. Each value searches back only to where the
// value before it searched from, so all of them together read the file up
// to the last value once.
std::vector<std::size_t> head_begins(std::string_view file,
                                     std::span<const ContentsWindow> windows) {
  std::vector<std::size_t> begins;
  std::optional<std::size_t> open;
  std::size_t searched_to = 0;
  for (const ContentsWindow& window : windows) {
    const std::size_t start = window.start;
    // An opener that ends after `searched_to` starts at searched_to - 1 or later.
    const std::size_t low = searched_to == 0 ? 0 : searched_to - 1;
    const std::size_t found = file.substr(low, start - low).rfind("<<");
    if (found != std::string_view::npos) open = low + found;
    searched_to = start;
    begins.push_back(open ? *open : (start < kHeadFallback ? 0 : start - kHeadFallback));
  }
  return begins;
}

// Heads begin in file order, so a name that starts before one head's
// beginning lies in no later head: the names are searched from the first.
std::vector<bool> named_in_heads(std::string_view file, std::span<const ContentsWindow> windows) {
  if (windows.empty()) return {};
  const std::vector<std::size_t> begins = head_begins(file, windows);
  std::vector<Occurrences> names = timestamp_names(file, begins.front());
  std::vector<bool> named;
  for (std::size_t k = 0; k < windows.size(); ++k) {
    named.push_back(std::ranges::any_of(names, [&](Occurrences& name) {
      const std::optional<std::size_t> at = name.last_ending_by(windows[k].start);
      return at && *at >= begins[k];
    }));
  }
  return named;
}

bool pair_at(std::string_view file, std::size_t i, char bracket) {
  return i + 1 < file.size() && file[i] == bracket && file[i + 1] == bracket;
}

// The next '<' or '>' at or after a position that never decreases: the walk
// below moves over everything else one byte at a time, so it may skip there
// at the speed of a byte search.
class Brackets {
 public:
  explicit Brackets(std::string_view file) : file_(file) {}

  std::size_t next_from(std::size_t from) {
    if (open_ < from) open_ = found(file_.find('<', from));
    if (close_ < from) close_ = found(file_.find('>', from));
    return std::min(open_, close_);
  }

 private:
  std::size_t found(std::size_t at) const {
    return at == std::string_view::npos ? file_.size() : at;
  }

  std::string_view file_;
  std::size_t open_ = 0;
  std::size_t close_ = 0;
};

// Where each value's tail walk begins on the walk from the start of the
// file. A walk takes two equal brackets together and every other byte alone,
// so two walks agree from the first byte that starts a run of equal bytes:
// the byte after the value's '>', or the one after that when a single '>'
// follows. None when the ">>" right after the '>' closes the dictionary.
std::optional<std::size_t> joining_offset(std::string_view file, std::size_t end) {
  if (pair_at(file, end + 1, '>')) return std::nullopt;
  if (end + 1 < file.size() && file[end + 1] == '>') return end + 2;
  return end + 1;
}

// The tail end of each value: the offset of the ">>" that closes its
// dictionary, or the file size when none does. One walk from the start of
// the file keeps the values whose dictionary is still open on a stack, each
// with the depth at which it joined; a ">>" that takes the depth below a
// value's closes it, and those are always on top.
std::vector<std::size_t> tail_ends(std::string_view file, std::span<const ContentsWindow> windows) {
  std::vector<std::size_t> ends(windows.size(), file.size());
  std::vector<std::optional<std::size_t>> joins;
  for (std::size_t k = 0; k < windows.size(); ++k) {
    joins.push_back(joining_offset(file, windows[k].end));
    if (!joins.back()) ends[k] = windows[k].end + 1;
  }
  struct OpenDictionary {
    std::int64_t depth;
    std::size_t window;
  };
  std::vector<OpenDictionary> open;
  Brackets brackets(file);
  std::size_t next = 0;
  // Only depths relative to a value's joining matter, and the walk from the
  // start of the file always stops at the first value's '>' (the byte before
  // it is no '>'), so the walk may begin there.
  std::int64_t depth = 0;
  std::size_t i = windows.empty() ? file.size() : windows.front().end;
  while (i + 1 < file.size()) {
    for (; next < windows.size() && (!joins[next] || *joins[next] <= i); ++next) {
      if (joins[next]) open.push_back({depth, next});
    }
    if (pair_at(file, i, '<')) {
      ++depth;
      i += 2;
    } else if (pair_at(file, i, '>')) {
      --depth;
      for (; !open.empty() && open.back().depth > depth; open.pop_back()) {
        ends[open.back().window] = i;
      }
      i += 2;
    } else {
      i = brackets.next_from(i + 1);
    }
  }
  return ends;
}

std::vector<bool> named_in_tails(std::string_view file, std::span<const ContentsWindow> windows) {
  if (windows.empty()) return {};
  const std::vector<std::size_t> ends = tail_ends(file, windows);
  std::vector<Occurrences> names = timestamp_names(file, windows.front().end);
  std::vector<bool> named;
  for (std::size_t k = 0; k < windows.size(); ++k) {
    named.push_back(std::ranges::any_of(names, [&](Occurrences& name) {
      const std::optional<std::size_t> at = name.first_from(windows[k].end);
      return at && *at + name.length() <= ends[k];
    }));
  }
  return named;
}

}  // namespace

std::vector<bool> doc_timestamp_flags(std::string_view file,
                                      std::span<const ContentsWindow> windows) {
  std::vector<bool> flags = named_in_heads(file, windows);
  const std::vector<bool> tails = named_in_tails(file, windows);
  for (std::size_t k = 0; k < flags.size(); ++k) flags[k] = flags[k] || tails[k];
  return flags;
}

}  // namespace kalvex::verify::pdf
