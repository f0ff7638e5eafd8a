#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

#include "base/bytes.hpp"

namespace kalvex::verify::zip {

// An entry's uncompressed bytes: a buffer of its own (inflated, shared by
// every copy), or a view into the archive, which must then outlive it.
// Either way the bytes are handed out as views, never copied.
class EntryData {
 public:
  EntryData() = default;
  EntryData(Bytes held)  // NOLINT: a held buffer stands for its bytes
      : held_(std::make_shared<const Bytes>(std::move(held))), view_(*held_) {}
  static EntryData viewing(ByteView in_archive) {
    EntryData data;
    data.view_ = in_archive;
    return data;
  }

  // This, when it holds its bytes; else a copy that does.
  EntryData holding() const { return held_ ? *this : EntryData(Bytes(view_.begin(), view_.end())); }

  ByteView view() const { return view_; }
  operator ByteView() const { return view_; }  // NOLINT: read wherever bytes are
  std::size_t size() const { return view_.size(); }
  bool operator==(const Bytes& other) const { return std::ranges::equal(view_, other); }

 private:
  std::shared_ptr<const Bytes> held_;
  ByteView view_;
};

}  // namespace kalvex::verify::zip
