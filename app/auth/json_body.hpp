#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.hpp"
#include "base/secret_buffer.hpp"

namespace kalvex::auth {

// A JSON object written key by key in the order given, into memory that is
// wiped when the body goes: request bodies carry passwords, codes and tokens.
class JsonBody {
 public:
  JsonBody();
  JsonBody(const JsonBody&) = delete;
  JsonBody& operator=(const JsonBody&) = delete;
  ~JsonBody();

  JsonBody& text(std::string_view key, std::string_view value);
  JsonBody& boolean(std::string_view key, bool value);
  JsonBody& number(std::string_view key, std::uint64_t value);
  JsonBody& null(std::string_view key);

  // The finished object; the body keeps no copy.
  SecretBuffer finish();

 private:
  void key(std::string_view name);
  void quoted(std::string_view text);
  void append(std::string_view text);

  Bytes data_;  // grown by hand, so no reallocation leaves a copy behind
};

}  // namespace kalvex::auth
