#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "core/incremental/error.hpp"
#include "core/incremental/trailer.hpp"
#include "core/incremental/xref.hpp"

namespace kalvex::incremental {

// Builds one appended revision: the input byte for byte, an LF when the input
// does not end in one, the objects in the order added, then the
// cross-reference section and trailer.
class RevisionWriter {
 public:
  // With `appended_only`, the writer holds what follows the input and
  // leaves the input to its owner; offsets still count from the input's start.
  explicit RevisionWriter(ByteView input, std::size_t expected_growth = 0,
                          bool appended_only = false);

  // Appends an object and records its cross-reference entry; gives the offset
  // of its first byte.
  std::uint64_t add_object(pdf::Ref ref, ByteView bytes);
  std::uint64_t add_new_object(std::uint32_t number, ByteView bytes) {
    return add_object(pdf::Ref{number, 0}, bytes);
  }
  // Appends the cross-reference section and trailer; the revision is complete.
  void finish(const RevisionFrame& frame, std::uint32_t new_size);

  // The whole file's size, the input included.
  std::uint64_t size() const { return base_ + out_.size(); }
  // Where bytes() starts in the whole file: 0, or the input's size.
  std::uint64_t base() const { return base_; }
  Bytes& bytes() { return out_; }
  Bytes take() { return std::move(out_); }

 private:
  std::uint64_t base_ = 0;
  Bytes out_;
  std::vector<xref::Entry> entries_;
};

// Overwrites the byte-range placeholder that starts at `offset` with `text`;
// fails when the placeholder is not there.
Result<void> patch_placeholder(Bytes& buffer, std::uint64_t offset, std::string_view text);

// Offsets above ten digits do not fit the byte-range placeholder.
inline constexpr std::uint64_t kMaxSignableSize = 9'999'999'999;

}  // namespace kalvex::incremental
