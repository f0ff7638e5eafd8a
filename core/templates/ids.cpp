/*
 * Decides which strings may serve as record ids and builds new ids from a clock reading and ten
 * random bytes. new_ulid gathers the time and the bytes and hands both to ulid_text, which has no
 * state of its own, so equal input gives equal text. The text uses only digits and capitals, so a
 * new id passes is_safe_id.
 */
#include "core/templates/ids.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/crypto/random.hpp"
#include "platform/log/log.hpp"

namespace kalvex::templates::ids {
namespace {

constexpr std::string_view kCrockford = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

bool is_id_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

[[noreturn]] void entropy_unavailable() {
  constexpr std::string_view kMessage = "OS entropy source unavailable";
  log::error(kMessage);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(kMessage.size()), kMessage.data());
  std::abort();
}

}  // namespace

bool is_safe_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    if (!is_id_byte(c)) return false;
  }
  return true;
}

std::string ulid_text(std::chrono::sys_time<std::chrono::milliseconds> now,
                      const std::array<std::uint8_t, 10>& random) {
  const auto millis = now.time_since_epoch().count();
  const std::uint64_t time_field =
      millis < 0 ? 0 : static_cast<std::uint64_t>(millis) & ((std::uint64_t{1} << 48) - 1);
  // The 128-bit number as two halves: 48 time bits and 16 random bits above,
  // the other 64 random bits below.
  std::uint64_t high = time_field << 16 | std::uint64_t{random[0]} << 8 | random[1];
  std::uint64_t low = 0;
  for (std::size_t i = 2; i < 10; ++i) low = low << 8 | random[i];

  std::string text(26, '0');
  // Takes five bits at a time from the low end, filling the text from its last character. 26
  // characters could hold 130 bits, so the first one gets just the top three of the 128 and is at
  // most '7'.
  for (int i = 25; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kCrockford[low & 31];
    // The five bits leaving high become bits 59 to 63 of low, so this must run before high is
    // shifted.
    low = low >> 5 | (high & 31) << 59;
    high >>= 5;
  }
  return text;
}

RandomSource system_random() { return crypto::secure_random; }

std::string new_ulid(const RandomSource& random) {
  // Truncated to whole milliseconds, towards the past before 1970 too.
  const auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
  const std::optional<Bytes> bytes = random(10);
  // The size test also keeps the copy below inside the ten-byte array.
  if (!bytes || bytes->size() != 10) entropy_unavailable();
  std::array<std::uint8_t, 10> drawn;
  std::copy(bytes->begin(), bytes->end(), drawn.begin());
  return ulid_text(now, drawn);
}

}  // namespace kalvex::templates::ids
