/*
 * Turns the worker's three arguments into a Request or a usage failure. The second argument
 * selects the mode: VERIFY_ONLY, SESSION, or else a hash to sign. No token is touched here, so a
 * bad command line fails before a PIN is read.
 */
#include "app/sign_worker/request.hpp"

#include <algorithm>

#include "base/hex.hpp"

namespace kalvex::sign_worker {
namespace {

Failure usage(std::string detail) {
  return {token_child::kSignExitUsage,
          "usage: sign-worker <module> <sha256 hex|SESSION> <ckaid hex|\"\"> | <module> "
          "VERIFY_ONLY \"\": " +
              detail};
}

// True for empty text as well, which lets an empty CKA_ID through.
bool is_lower_hex(std::string_view text) {
  return std::ranges::all_of(
      text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::optional<Hash> parse_hash(std::string_view text) {
  if (text.size() != 64 || !is_lower_hex(text)) return std::nullopt;
  Hash hash{};
  // The checks above make this dereference and copy fit: 64 valid digits decode to exactly the 32
  // bytes of Hash.
  std::ranges::copy(*hex::decode(text), hash.begin());
  return hash;
}

Result<Request> parse_request(std::span<const std::string_view> args) {
  if (args.size() != 3) return std::unexpected(usage("expected three arguments"));
  Request request;
  request.module_path = std::string(args[0]);
  if (request.module_path.empty()) return std::unexpected(usage("empty module path"));
  if (args[1] == token_child::kVerifyOnlyArgument) {
    if (!args[2].empty())
      return std::unexpected(usage("VERIFY_ONLY takes an empty third argument"));
    // Leaves before the key is read, so `hash` stays zeroed and `ckaid` empty.
    request.verify_only = true;
    return request;
  }
  if (args[1] == token_child::kSessionArgument) {
    request.session = true;
  } else {
    auto hash = parse_hash(args[1]);
    if (!hash) return std::unexpected(usage("the hash must be 64 lower-case hexadecimal digits"));
    request.hash = *hash;
  }
  if (!is_lower_hex(args[2])) {
    return std::unexpected(usage("the CKA_ID must be lower-case hexadecimal"));
  }
  // The digits are already known to be valid, so what fails here is an odd count, such as "abc".
  auto ckaid = hex::decode(args[2]);
  if (!ckaid) return std::unexpected(usage("the CKA_ID has an odd number of digits"));
  request.ckaid = std::move(*ckaid);
  return request;
}

}  // namespace kalvex::sign_worker
