#include "core/verify/pdf/discover.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "core/base/hex.hpp"
#include "core/base/utf8.hpp"

namespace kalvex::verify::pdf {
namespace {

struct Window {
  std::size_t start, end;  // offsets of "<" and ">"
};

std::size_t find_from(std::string_view text, std::string_view needle, std::size_t from) {
  return from > text.size() ? std::string_view::npos : text.find(needle, from);
}

std::vector<Window> contents_windows(std::string_view text) {
  std::vector<Window> windows;
  for (std::size_t at = find_from(text, "/Contents <", 0); at != std::string_view::npos;) {
    const std::size_t start = at + 10;
    const std::size_t end = text.find('>', start);
    if (end == std::string_view::npos) break;
    windows.push_back({start, end});
    at = find_from(text, "/Contents <", end + 1);
  }
  return windows;
}

std::vector<std::array<std::uint64_t, 4>> byte_ranges(std::string_view text) {
  std::vector<std::array<std::uint64_t, 4>> out;
  for (const std::string_view form : {"/ByteRange [", "/ByteRange["}) {
    for (std::size_t at = find_from(text, form, 0); at != std::string_view::npos;) {
      const std::size_t open = at + form.size();
      const std::size_t close = text.find(']', open);
      if (close == std::string_view::npos) break;
      const std::string_view inside = text.substr(open, close - open);
      if (utf8::is_valid(inside)) {
        std::vector<std::uint64_t> numbers;
        std::size_t pos = 0;
        while (pos < inside.size()) {
          while (pos < inside.size() && std::isspace(static_cast<unsigned char>(inside[pos])))
            ++pos;
          std::size_t end = pos;
          while (end < inside.size() && !std::isspace(static_cast<unsigned char>(inside[end])))
            ++end;
          std::string_view piece = inside.substr(pos, end - pos);
          if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
          std::uint64_t value = 0;
          const auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
          if (!piece.empty() && ec == std::errc{} && p == piece.data() + piece.size()) {
            numbers.push_back(value);
          }
          pos = end;
        }
        if (numbers.size() == 4) out.push_back({numbers[0], numbers[1], numbers[2], numbers[3]});
      }
      at = find_from(text, form, close + 1);
    }
  }
  return out;
}

bool names_doc_timestamp(std::string_view region) {
  return region.size() >= 12 && (region.find("ETSI.RFC3161") != std::string_view::npos ||
                                 region.find("DocTimeStamp") != std::string_view::npos);
}

bool is_doc_timestamp(std::string_view text, std::size_t value_at, const Window& window) {
  std::size_t head_start = window.start < 512 ? 0 : window.start - 512;
  if (value_at >= 2) {
    const std::size_t open = text.rfind("<<", value_at - 2);
    if (open != std::string_view::npos) head_start = open;
  }
  const std::string_view head = text.substr(head_start, value_at - head_start);
  std::size_t pos = window.end + 1, tail_end = text.size();
  for (int depth = 1; pos + 1 < text.size();) {
    if (text[pos] == '>' && text[pos + 1] == '>') {
      if (--depth == 0) {
        tail_end = pos;
        break;
      }
      pos += 2;
    } else if (text[pos] == '<' && text[pos + 1] == '<') {
      ++depth;
      pos += 2;
    } else {
      ++pos;
    }
  }
  const std::string_view tail = text.substr(window.end, tail_end - window.end);
  return names_doc_timestamp(head) || names_doc_timestamp(tail);
}

}  // namespace

std::optional<std::size_t> leading_tlv_len(ByteView bytes) {
  if (bytes.size() < 2) return std::nullopt;
  if (bytes[1] < 0x80) return std::size_t{bytes[1]} + 2;
  const std::size_t count = bytes[1] - 0x80;
  if (count < 1 || count > 4 || bytes.size() < 2 + count) return std::nullopt;
  std::size_t length = 0;
  for (std::size_t i = 0; i < count; ++i) length = (length << 8) | bytes[2 + i];
  return length + count + 2;
}

std::vector<SignatureInstance> discover_signatures(ByteView pdf) {
  const std::string_view text = as_text(pdf);
  const std::vector<Window> windows = contents_windows(text);
  std::vector<SignatureInstance> found;
  for (const auto& [a, b, c, d] : byte_ranges(text)) {
    if (a > UINT64_MAX - b || c > UINT64_MAX - d) continue;
    const std::uint64_t value_at = a + b;
    const auto window = std::ranges::find(windows, value_at, &Window::start);
    if (window == windows.end() || value_at > pdf.size() || c + d > pdf.size() || c < window->end) {
      continue;
    }
    auto bytes = hex::decode(text.substr(window->start + 1, window->end - window->start - 1));
    if (!bytes) continue;
    if (const auto length = leading_tlv_len(*bytes); length && *length < bytes->size()) {
      bytes->resize(*length);
    }
    found.push_back({a, b, c, d, std::move(*bytes), is_doc_timestamp(text, value_at, *window)});
  }
  return found;
}

}  // namespace kalvex::verify::pdf
