#pragma once

#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace kalvex {

// Holds a PIN, password or token and zeroes it when destroyed or cleared.
// Move-only, with no stream operator and no formatter, so a secret cannot reach
// a log line by accident.
class SecretBuffer {
 public:
  SecretBuffer() = default;
  explicit SecretBuffer(ByteView bytes);
  ~SecretBuffer();

  // Takes the text and wipes the caller's string (its capacity included).
  static SecretBuffer take(std::string&& text);
  // Takes the bytes as they are, without a copy.
  static SecretBuffer adopt(Bytes&& bytes);

  SecretBuffer(SecretBuffer&& other) noexcept;
  SecretBuffer& operator=(SecretBuffer&& other) noexcept;
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;

  ByteView bytes() const { return {data_.data(), data_.size()}; }
  std::string_view view() const { return as_text(bytes()); }
  std::size_t size() const { return data_.size(); }
  bool empty() const { return data_.empty(); }

  // Zeroes and empties the buffer.
  void clear();

 private:
  Bytes data_;
};

// Overwrites memory in a way the optimiser may not remove.
void secure_zero(void* data, std::size_t size);

// Zeroes the whole allocation (capacity included) and empties it, for a
// buffer that may have held a secret.
void wipe(std::string& text);
void wipe(Bytes& bytes);

}  // namespace kalvex
