#include "core/worker/child_output.hpp"

#include <algorithm>
#include <ranges>

#include "base/secret_buffer.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace kalvex::worker {
namespace {

bool is_base64_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

// Removing one occurrence can join two halves into a new one, so repeat until
// none is left. Works in place, so the PIN is copied nowhere else.
void remove_pin(std::string& text, std::string_view pin) {
  if (pin.empty()) return;
  for (auto at = text.find(pin); at != std::string::npos; at = text.find(pin)) {
    text.erase(at, pin.size());
  }
}

}  // namespace

std::string scrub_child_output(ByteView output, ByteView pin) {
  std::string raw(as_text(output));
  remove_pin(raw, as_text(pin));
  const std::string text = utf8::lossy(raw);
  wipe(raw);  // the erased bytes may linger past its end
  if (text.size() <= kLoggedOutputCap) return text;
  std::size_t cut = kLoggedOutputCap;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

std::optional<std::string_view> last_base64_line(std::string_view output) {
  std::optional<std::string_view> found;
  for (auto piece : output | std::views::split('\n')) {
    const std::string_view line = text::trim(std::string_view(piece.begin(), piece.end()));
    if (!line.empty() && std::ranges::all_of(line, is_base64_char)) found = line;
  }
  return found;
}

}  // namespace kalvex::worker
