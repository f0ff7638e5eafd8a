#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>

#include "base/bytes.hpp"

namespace kalvex::file {

// The step of a walk over a mapped file that lets go of the pages behind it:
// a few MiB keeps the walk fast and what is resident small.
inline constexpr std::size_t kResidentWindow = std::size_t{4} << 20;

// Keeps a bus error inside a watched range from ending the process. A file
// that shrinks under its mapping makes reading the pages past its new end
// fault; the handler maps a page of zeros over the faulting page, so the
// read goes on, and marks the range's pages lost. A bus error anywhere else
// goes to the disposition that was there before the first watch.
class WatchedPages {
 public:
  // Watches [data, data + size); none when every slot of the process is
  // taken.
  static std::optional<WatchedPages> watch(const std::uint8_t* data, std::size_t size);

  WatchedPages(WatchedPages&& other) noexcept;
  WatchedPages& operator=(WatchedPages&& other) noexcept;
  WatchedPages(const WatchedPages&) = delete;
  WatchedPages& operator=(const WatchedPages&) = delete;
  // Stops watching; the range must be unmapped only after.
  ~WatchedPages();

  // Whether a page of the range was replaced by zeros.
  bool lost() const;

 private:
  explicit WatchedPages(std::size_t slot) : slot_(slot) {}
  void stop();
  std::optional<std::size_t> slot_;
};

// Drops the resident pages under `range` when it lies inside a watched
// mapping (they are read again from the file when touched); memory of any
// other kind is left alone.
void release_pages(ByteView range);

// Gives `bytes` to `use` a window at a time, releasing each window's pages
// after it, so that a walk over a mapped file keeps one window resident.
template <class Use>
void for_each_window(ByteView bytes, Use&& use) {
  for (std::size_t at = 0; at < bytes.size(); at += kResidentWindow) {
    const ByteView window = bytes.subspan(at, std::min(kResidentWindow, bytes.size() - at));
    use(window);
    release_pages(window);
  }
}

// Releases the windows of a mapped range that a forward walk has passed.
class ReleaseBehind {
 public:
  explicit ReleaseBehind(ByteView whole) : whole_(whole) {}
  // The walk reads nothing before `offset` any more.
  void passed(std::size_t offset) {
    if (offset < released_ + 2 * kResidentWindow) return;
    const std::size_t upto = offset - kResidentWindow;
    release_pages(whole_.subspan(released_, upto - released_));
    released_ = upto;
  }

 private:
  ByteView whole_;
  std::size_t released_ = 0;
};

}  // namespace kalvex::file
