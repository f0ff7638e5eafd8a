#include "app/tsa_config/url_rule.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kalvex::testing {
namespace {

TEST(TsaUrlRule, AcceptsHttpAndHttpsAuthoritiesOnly) {
  struct Case {
    std::string url;
    bool valid;
  };
  const Case cases[] = {
      {"http://tsa.example", true},
      {"https://tsa.example:8443/tsr?x=1", true},
      {"  HTTPS://Tsa.Example/tsr \t\n", true},
      {"http://host with space/", true},  // host characters are not examined
      {"", false},
      {" \t ", false},
      {"http://", false},
      {"https://", false},
      {"http:///tsr", false},
      {"http://?q", false},
      {"http://#f", false},
      {"http://user:secret@tsa.example/", false},
      {"http://tsa.example@/", false},
      {"http://@", false},
      {"ftp://tsa.example/", false},
      {"tsa.example", false},
      {"http:/tsa.example", false},
      {"http://tsa.example/\r\nX-Injected: 1", false},
      {"http://tsa.exa\x01mple/", false},
      {"http://tsa.example/\x7f", false},
      {std::string("http://tsa.example/\0", 20), false},
      {"http://tsa.example/a@b", true},  // '@' after the authority is path
  };
  for (const auto& c : cases) EXPECT_EQ(tsa_config::is_valid_tsa_url(c.url), c.valid) << c.url;
}

}  // namespace
}  // namespace kalvex::testing
