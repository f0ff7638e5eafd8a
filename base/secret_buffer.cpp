/*
 * Keeps secret bytes in an owned buffer and overwrites them before letting go: destruction, clear
 * and move assignment all go through wipe.
 */
#include "base/secret_buffer.hpp"

#include <string.h>

#include <utility>

namespace kalvex {

void secure_zero(void* data, std::size_t size) {
  if (data != nullptr && size > 0) explicit_bzero(data, size);
}

void wipe(std::string& text) {
  // Zeroing comes before clear and covers the capacity, since a text that was shortened may still
  // have old bytes past its size.
  secure_zero(text.data(), text.capacity());
  text.clear();
}

void wipe(Bytes& bytes) {
  secure_zero(bytes.data(), bytes.capacity());
  bytes.clear();
}

SecretBuffer::SecretBuffer(ByteView bytes) : data_(bytes.begin(), bytes.end()) {}

SecretBuffer::~SecretBuffer() { clear(); }

SecretBuffer SecretBuffer::take(std::string&& text) {
  SecretBuffer secret(as_bytes(text));
  wipe(text);
  return secret;
}

SecretBuffer SecretBuffer::adopt(Bytes&& bytes) {
  SecretBuffer secret;
  secret.data_ = std::move(bytes);
  bytes.clear();
  return secret;
}

SecretBuffer::SecretBuffer(SecretBuffer&& other) noexcept : data_(std::move(other.data_)) {
  other.data_.clear();
}

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept {
  if (this != &other) {
    // The old secret is zeroed here, before the assignment below can free its storage.
    clear();
    data_ = std::move(other.data_);
    other.data_.clear();
  }
  return *this;
}

void SecretBuffer::clear() { wipe(data_); }

}  // namespace kalvex
