// The shared JSON reader: both forms, and the typed getters on what parses.
#include "base/json.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)json::parse_strict(text);
  const auto parsed = json::parse(text);
  // The getters below are tried on objects only; an array or a bare number ends here.
  if (!parsed || !parsed->value.is_object()) return 0;
  // Asks every getter for every key, so each also meets values of types other than its own.
  // Results are dropped: only a crash counts.
  for (const auto& [key, value] : parsed->value.items()) {
    (void)value;
    (void)json::get_optional_string(parsed->value, key);
    (void)json::get_optional_int(parsed->value, key);
    (void)json::get_optional_bool(parsed->value, key);
    (void)json::get_object(parsed->value, key);
    (void)json::get_array(parsed->value, key);
  }
  return 0;
}
