#include "base/json_number.hpp"

#include <charconv>

namespace kalvex::json {

std::string format_double(double value) {
  // Scientific with no precision gives the shortest round-trip digits as
  // "d[.ddd]e±XX"; the layout is then chosen here.
  char buffer[32];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, error == std::errc{} ? end - buffer : 0);
  const std::size_t e = text.find('e');
  if (e == std::string_view::npos) return value < 0 ? "-0.0" : "0.0";

  const bool negative = text.front() == '-';
  std::string digits;
  for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') digits.push_back(c);
  }
  // The exponent as to_chars writes it: a sign, then at least two digits.
  int exponent = 0;
  std::from_chars(text.data() + e + 2, text.data() + text.size(), exponent);
  if (text[e + 1] == '-') exponent = -exponent;
  std::string out = negative ? "-" : "";
  if (value == 0) return out + "0.0";

  if (exponent >= -5 && exponent < 16) {
    const int integral = exponent + 1;  // digits before the point
    if (integral <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-integral), '0');
      out += digits;
    } else if (static_cast<std::size_t>(integral) >= digits.size()) {
      out += digits;
      out.append(static_cast<std::size_t>(integral) - digits.size(), '0');
      out += ".0";
    } else {
      out += digits.substr(0, static_cast<std::size_t>(integral));
      out += ".";
      out += digits.substr(static_cast<std::size_t>(integral));
    }
    return out;
  }
  out += digits.front();
  if (digits.size() > 1) {
    out += ".";
    out += digits.substr(1);
  }
  out += exponent < 0 ? "e-" : "e+";
  out += std::to_string(exponent < 0 ? -exponent : exponent);
  return out;
}

}  // namespace kalvex::json
