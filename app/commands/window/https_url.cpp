/*
 * Parses an https address into a lower-case host, a port when one other than 443 is given, and a
 * normalised path. parse_https_url() cleans the text, cuts the authority from the rest, and gives
 * the pieces to parse_host(), parse_port() and normalised_path(). A host that ends in a number has
 * to be an IPv4 address and is written back as four decimal parts, so different spellings of one
 * address give the same text. User info, query and fragment do not reach the result.
 */
#include "app/commands/window/https_url.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "base/hex.hpp"

namespace kalvex::commands::window {
namespace {

// Browsers take a backslash for a slash in https addresses; reading it otherwise could find a
// different host than they do.
bool is_slash(char c) { return c == '/' || c == '\\'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), lower);
  return out;
}

// Tabs and line ends are removed anywhere; leading and trailing controls and
// spaces are trimmed.
std::string cleaned(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  const auto keep = [](char c) { return static_cast<unsigned char>(c) > 0x20; };
  const auto first = std::ranges::find_if(out, keep);
  const auto last = std::find_if(out.rbegin(), out.rend(), keep).base();
  // When no character is kept, first is the end and last the beginning, so this test gives an
  // empty string instead of building from a reversed range.
  return first < last ? std::string(first, last) : std::string();
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" that starts no valid escape is copied as it is, and parse_host then refuses it.
    if (text[i] == '%' && i + 2 < text.size()) {
      if (const auto byte = hex::decode(text.substr(i + 1, 2)); byte && byte->size() == 1) {
        out += static_cast<char>((*byte)[0]);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// One part of a numeric host: decimal, 0x hex or leading-0 octal.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  int base = 10;
  if (part.size() >= 2 && part[0] == '0' && lower(part[1]) == 'x') {
    base = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  // A bare "0x" counts as 0. An empty part ends up here too, so ipv4_host tests for that itself.
  if (part.empty()) return 0;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, base);
  // The whole part has to be digits of its base: "08" is read as octal and fails.
  if (error != std::errc{} || end != part.data() + part.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> labels_of(std::string_view host) {
  std::vector<std::string_view> labels;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = host.find('.', start);
    // Without a further dot the count is far too large and substr stops at the end of the host.
    // "a.b." yields "a", "b" and an empty label. At least one label is returned, so the callers
    // may use back().
    labels.push_back(host.substr(start, dot - start));
    if (dot == std::string_view::npos) return labels;
    start = dot + 1;
  }
}

bool ends_in_a_number(std::string_view host) {
  auto labels = labels_of(host);
  if (labels.back().empty() && labels.size() > 1) labels.pop_back();
  const std::string_view last = labels.back();
  // Digits alone are enough, even when they are no number in their base: "a.09" is sent to
  // ipv4_host and refused there instead of passing as a name.
  if (!last.empty() && std::ranges::all_of(last, [](char c) { return c >= '0' && c <= '9'; })) {
    return true;
  }
  return ipv4_number(last).has_value() && last.size() >= 2 && last[0] == '0' &&
         lower(last[1]) == 'x';
}

std::expected<std::string, std::string> ipv4_host(std::string_view host) {
  auto labels = labels_of(host);
  if (labels.back().empty() && labels.size() > 1) labels.pop_back();
  if (labels.size() > 4) return std::unexpected("invalid IPv4 address");
  std::vector<std::uint64_t> numbers;
  for (const auto label : labels) {
    const auto number = ipv4_number(label);
    if (label.empty() || !number) return std::unexpected("invalid IPv4 address");
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::unexpected("invalid IPv4 address");
  }
  // The last number fills the bytes the others leave. In "1.2.3" three numbers give a spare of 2,
  // so the last must stay below 65536; 1 is shifted by 24 bits and 2 by 16, which makes 1.2.0.3.
  const std::size_t spare = 5 - numbers.size();
  if (numbers.back() >= (std::uint64_t{1} << (8 * spare))) {
    return std::unexpected("invalid IPv4 address");
  }
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

std::expected<std::string, std::string> parse_host(std::string_view text) {
  if (text.empty()) return std::unexpected("empty host");
  if (text.front() == '[') {
    const bool ipv6 = text.back() == ']' && text.size() > 2 &&
                      std::ranges::all_of(text.substr(1, text.size() - 2), [](char c) {
                        return c == ':' || c == '.' || std::isxdigit(static_cast<unsigned char>(c));
                      });
    if (!ipv6) return std::unexpected("invalid IPv6 address");
    return lowered(text);
  }
  // Decoding comes before the checks, so an escaped character is judged like a plain one: "%2F"
  // becomes "/" and is refused.
  const std::string host = lowered(percent_decoded(text));
  constexpr std::string_view kForbidden = " #%/:<>?@[\\]^|";
  for (const char c : host) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) return std::unexpected("invalid international domain name");
    if (byte < 0x20 || byte == 0x7f || kForbidden.find(c) != std::string_view::npos) {
      return std::unexpected("invalid domain character");
    }
  }
  if (host.empty()) return std::unexpected("empty host");
  if (ends_in_a_number(host)) return ipv4_host(host);
  return host;
}

std::expected<std::optional<std::uint16_t>, std::string> parse_port(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so it takes the end test to refuse
  // "80a".
  if (error != std::errc{} || end != text.data() + text.size() || value > 65535) {
    return std::unexpected("invalid port number");
  }
  if (value == 443) return std::nullopt;  // the scheme's default
  return static_cast<std::uint16_t>(value);
}

bool is_dot(std::string_view segment) { return segment == "." || lowered(segment) == "%2e"; }

// The escaped spellings count too; otherwise "%2e%2e" would stay in the path and could later be
// read as "..".
bool is_double_dot(std::string_view segment) {
  const std::string s = lowered(segment);
  return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

std::string percent_encoded_segment(std::string_view segment) {
  // "%" is not in this set, so escapes already in the text are kept and not encoded twice.
  constexpr std::string_view kEncoded = " \"#<>?`{}";
  std::string out;
  for (const char c : segment) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7e || kEncoded.find(c) != std::string_view::npos) {
      out += '%';
      out += hex::encode_upper(as_bytes(std::string_view(&c, 1)));
    } else {
      out += c;
    }
  }
  return out;
}

std::string normalised_path(std::string_view text) {
  std::vector<std::string> segments;
  if (!text.empty() && is_slash(text.front())) text.remove_prefix(1);
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < text.size() && !is_slash(text[end])) ++end;
    const std::string_view segment = text.substr(start, end - start);
    const bool last = end >= text.size();
    if (is_double_dot(segment)) {
      // At the root there is nothing to remove, so a surplus ".." is dropped and the path cannot
      // climb higher.
      if (!segments.empty()) segments.pop_back();
      // A final dot segment leaves an empty one behind, which keeps the closing slash: "/a/b/.."
      // becomes "/a/", not "/a".
      if (last) segments.emplace_back();
    } else if (is_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(percent_encoded_segment(segment));
    }
    if (last) break;
    start = end + 1;
  }
  std::string path;
  for (const auto& segment : segments) path += "/" + segment;
  return path.empty() ? "/" : path;
}

}  // namespace

std::expected<HttpsUrl, std::string> parse_https_url(std::string_view input) {
  const std::string text = cleaned(input);
  constexpr std::string_view kScheme = "https:";
  if (text.size() < kScheme.size() || lowered(std::string_view(text).substr(0, 6)) != kScheme) {
    return std::unexpected("relative URL without a base");
  }
  std::string_view rest = std::string_view(text).substr(kScheme.size());
  while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
  const std::size_t authority_end = std::min(rest.find_first_of("/\\?#"), rest.size());
  std::string_view authority = rest.substr(0, authority_end);
  rest.remove_prefix(authority_end);
  // The last "@" counts, so "user@x@host" leads to "host".
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  // The port follows the first colon outside an IPv6 address's brackets.
  const std::size_t bracket = authority.starts_with('[') ? authority.find(']') : 0;
  // With an unclosed bracket this stays npos, and the whole authority goes to parse_host, which
  // refuses it.
  const std::size_t colon =
      bracket == std::string_view::npos ? bracket : authority.find(':', bracket);
  auto host = parse_host(authority.substr(0, colon));
  if (!host) return std::unexpected(host.error());
  auto port = parse_port(colon == std::string_view::npos ? "" : authority.substr(colon + 1));
  if (!port) return std::unexpected(port.error());
  const std::string_view path = rest.substr(0, std::min(rest.find_first_of("?#"), rest.size()));
  return HttpsUrl{std::move(*host), *port, normalised_path(path)};
}

}  // namespace kalvex::commands::window
