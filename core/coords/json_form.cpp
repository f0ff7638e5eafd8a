/*
 * Reads and writes rectangles and page geometry as JSON. A reader first has form_check settle
 * whether the value is an object or an array of the right length, then fetches each field through
 * `member`, by name or by position. That order is required, as `member` indexes arrays without a
 * bounds test. The first error ends the read, so a caller gets a complete value or none.
 */
#include "core/coords/json_form.hpp"

#include <fmt/format.h>

#include <limits>

namespace kalvex::coords {
namespace {

json::Error wrong_type(std::string_view key, std::string detail) {
  return json::Error{json::ErrorKind::WrongType, std::string(key), std::move(detail)};
}

// The member `key` of an object, or element `index` of an array form.
json::Result<const json::Value*> member(const json::Value& value, std::string_view key,
                                        std::size_t index) {
  if (value.is_array()) return &value[index];
  auto it = value.find(key);
  if (it == value.end()) {
    return std::unexpected(json::Error{json::ErrorKind::MissingKey, std::string(key), ""});
  }
  // The pointer refers into the caller's value and must not outlive it.
  return &*it;
}

json::Result<double> number_member(const json::Value& value, std::string_view key,
                                   std::size_t index) {
  auto m = member(value, key, index);
  if (!m) return std::unexpected(m.error());
  return read_number(**m, key);
}

// An object passes without a look at its members; a missing one shows up later in `member`.
// Everything else, null and strings included, must be an array of `count` values.
json::Result<std::size_t> form_check(const json::Value& value, std::size_t count) {
  if (value.is_object()) return count;
  auto tuple = read_tuple(value, count);
  if (!tuple) return std::unexpected(tuple.error());
  return count;
}

}  // namespace

json::Result<double> read_number(const json::Value& value, std::string_view key) {
  if (!value.is_number()) return std::unexpected(wrong_type(key, "number"));
  // Integers are accepted too: 1 is read as 1.0.
  return value.get<double>();
}

json::Result<const json::Value*> read_tuple(const json::Value& value, std::size_t count) {
  if (!value.is_array() || value.size() != count) {
    return std::unexpected(
        wrong_type("", fmt::format("an object or an array of {} values", count)));
  }
  return &value;
}

json::Result<FractionRect> read_fraction_rect(const json::Value& value) {
  if (auto form = form_check(value, 4); !form) return std::unexpected(form.error());
  FractionRect rect;
  double* fields[] = {&rect.x, &rect.y, &rect.w, &rect.h};
  const char* keys[] = {"x", "y", "w", "h"};
  // One index picks key, array element and field: [0.1,0.2,0.3,0.4] sets w to 0.3, as the member
  // "w" would.
  for (std::size_t i = 0; i < 4; ++i) {
    auto n = number_member(value, keys[i], i);
    if (!n) return std::unexpected(n.error());
    *fields[i] = *n;
  }
  return rect;
}

std::string write_fraction_rect(const FractionRect& rect) {
  // nlohmann keeps object keys sorted, so the ordered text is written by hand.
  return fmt::format(R"({{"x":{},"y":{},"w":{},"h":{}}})", json::Value(rect.x).dump(),
                     json::Value(rect.y).dump(), json::Value(rect.w).dump(),
                     json::Value(rect.h).dump());
}

json::Result<PageGeom> read_page_geom(const json::Value& value) {
  if (auto form = form_check(value, 5); !form) return std::unexpected(form.error());
  PageGeom geom;
  const char* keys[] = {"wm", "hm", "rotate", "llx", "lly"};
  // The null entry marks rotate, which is no double and takes the integer branch below.
  double* fields[] = {&geom.wm, &geom.hm, nullptr, &geom.llx, &geom.lly};
  for (std::size_t i = 0; i < 5; ++i) {
    if (fields[i]) {
      auto n = number_member(value, keys[i], i);
      if (!n) return std::unexpected(n.error());
      *fields[i] = *n;
      continue;
    }
    auto m = member(value, keys[i], i);
    if (!m) return std::unexpected(m.error());
    // 90 passes, while -90 and 90.0 are refused. The range test precedes the cast, which would
    // turn 4294967296 into 0.
    const json::Value& rotate = **m;
    // The reader stores every non-negative integer as unsigned.
    if (!rotate.is_number_unsigned() ||
        rotate.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(wrong_type(keys[i], "unsigned 32-bit integer"));
    }
    geom.rotate = static_cast<std::uint32_t>(rotate.get<std::uint64_t>());
  }
  return geom;
}

}  // namespace kalvex::coords
