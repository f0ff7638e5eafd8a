#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "core/token_child/protocol.hpp"

namespace kalvex::sign_worker {

// A failure of the run: its exit code (token_child::kSignExit...) and the
// English line for standard error.
struct Failure {
  int exit_code;
  std::string message;
};

template <class T>
using Result = std::expected<T, Failure>;

using Hash = std::array<std::uint8_t, 32>;

// 64 lower-case hexadecimal digits as the hash they spell.
std::optional<Hash> parse_hash(std::string_view text);

// What the command line asks for: a signature of a SHA-256 hash with the key
// whose CKA_ID is given (empty: the only signing key), a held session that
// signs the hashes its input brings with that key, or only a PIN check.
struct Request {
  std::string module_path;
  bool verify_only = false;
  bool session = false;
  Hash hash{};
  Bytes ckaid;
};

// Arguments after the program name: <module> <hash hex> <ckaid hex or "">,
// <module> SESSION <ckaid hex or "">, or <module> VERIFY_ONLY "".
Result<Request> parse_request(std::span<const std::string_view> args);

}  // namespace kalvex::sign_worker
