#pragma once

#include <utility>
#include <variant>

#include "base/bytes.hpp"

namespace kalvex::verify::xmldsig {

// The bytes a detached reference names: a buffer the resolver hands over, or
// a view of bytes that outlive the check (a file or a container's entry),
// so that a large entry is not copied once per reference.
class ReferencedContent {
 public:
  ReferencedContent(Bytes held) : bytes_(std::move(held)) {}  // NOLINT: stands for its bytes
  static ReferencedContent viewing(ByteView bytes) { return ReferencedContent(bytes); }

  ByteView view() const {
    if (const Bytes* held = std::get_if<Bytes>(&bytes_)) return *held;
    return std::get<ByteView>(bytes_);
  }
  operator ByteView() const { return view(); }  // NOLINT: read wherever bytes are

 private:
  explicit ReferencedContent(ByteView bytes) : bytes_(bytes) {}
  std::variant<Bytes, ByteView> bytes_;
};

}  // namespace kalvex::verify::xmldsig
