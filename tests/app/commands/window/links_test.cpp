/*
 * Checks which links the window's commands hand to the system's opener, from the plain text test
 * up to the two commands that use a headless shell. The tables pair a link with the expected
 * outcome, and many of the refused links are written so that a careless reader sees the wrong
 * host. The shell records what it was asked to open, so the command tests also prove that a
 * refused link never reached it. The last test pins the URL parser's view of host and path, with
 * the error texts it gives.
 */
#include "app/commands/window/links.hpp"

#include <gtest/gtest.h>

#include "app/commands/window/https_url.hpp"
#include "platform/shell/headless/headless_shell.hpp"

namespace kalvex::commands::window {
namespace {

// The scheme and domain are compared as written, so upper-case letters are refused even though a
// browser would accept them. The domain must be the whole host or follow a dot:
// "evilkalvex.com.tr" ends in the right letters but fails. Spaces, control characters and broken
// UTF-8 refuse the link, while a well-formed "ğ" in the path passes.
TEST(IsAllowedExternal, TakesHttpsLinksOnTheDomainOrItsSubdomains) {
  struct Case {
    std::string_view url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://kalvex.com.tr", true},
      {"https://kalvex.com.tr/yardim?x=1#y", true},
      {"https://app.kalvex.com.tr:8443/giris", true},
      {"https://.kalvex.com.tr/", true},
      {"https://evil.com@kalvex.com.tr/", true},  // user information does not count
      {"https://kalvex.com.tr@evil.com/", false},
      {"http://kalvex.com.tr/", false},
      {"HTTPS://kalvex.com.tr/", false},
      {"https://KALVEX.com.tr/", false},
      {"https://kalvex.com.tr.evil.com/", false},
      {"https://evilkalvex.com.tr/", false},
      {"https://kalvex.com.tr/a b", false},
      {"https://kalvex.com.tr/\ta", false},
      {"https://kalvex.com.tr/\n", false},
      {"https://kalvex.com.tr/\xc2\x85", false},  // U+0085
      {"https://kalvex.com.tr/\xff", false},      // not UTF-8
      {"https://kalvex.com.tr/ğ", true},
      {"https://kalvex.com.tr%2f@evil.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_allowed_external(c.url), c.allowed) << c.url;
}

class LinkCommands : public ::testing::Test {
 protected:
  // A fresh shell for each test, so opened() starts empty and lists that test's links alone.
  shell::HeadlessShell shell_{{}};
};

TEST_F(LinkCommands, OpenExternalOpensOnlyLinksWhoseParsedHostIsOurs) {
  const std::string blocked = "blocked: only https kalvex.com.tr links are allowed";
  struct Case {
    std::string_view url;
    bool opens;
  };
  // An explicit port is accepted as long as it is a valid one. 99999 is above 65535, and the
  // command answers with the same blocked text instead of a parser error.
  const Case cases[] = {
      {"https://app.kalvex.com.tr/profil", true},
      {"https://kalvex.com.tr:443/", true},
      {"http://kalvex.com.tr/", false},
      // Browsers end the authority at "\": the host would be evil.com.
      {"https://evil.com\\@kalvex.com.tr/", false},
      {"https://kalvex.com.tr\\x", false},
      {"https://kalvex.com.tr:99999/", false},  // not a URL at all
  };
  for (const auto& c : cases) {
    const auto result = open_external(shell_, c.url);
    EXPECT_EQ(result.has_value(), c.opens) << c.url;
    if (!c.opens) {
      EXPECT_EQ(result.error(), blocked) << c.url;
    }
  }
  // Compared as a whole list, so a refused link that was opened as well as reported would fail
  // here.
  EXPECT_EQ(shell_.opened(), (std::vector<std::string>{"https://app.kalvex.com.tr/profil",
                                                       "https://kalvex.com.tr:443/"}));
}

// Unlike open_external, this command refuses subdomains and tells the reasons for a refusal apart.
// The host is judged before the path: the link with the backslash has a wrong host and a wrong
// path, and gets the apex error. Dot segments are resolved first, so "/yardim/surucu/../../x"
// counts as "/x", and "%2e%2E" counts as "..". A link that cannot be parsed gives the parser's
// text after "geçersiz URL: ".
TEST_F(LinkCommands, OpenDriverUrlNeedsTheApexAndTheHelpPath) {
  struct Case {
    std::string_view url;
    std::string_view error;  // empty: opens
  };
  const Case cases[] = {
      {"https://kalvex.com.tr/yardim/surucu/akis", ""},
      {"https://kalvex.com.tr/yardim/surucu/", ""},
      {"http://kalvex.com.tr/yardim/surucu/akis",
       "blocked: yalnız https kalvex.com.tr bağlantısı açılabilir"},
      {"https://www.kalvex.com.tr/yardim/surucu/akis",
       "blocked: yalnız apex kalvex.com.tr açılabilir"},
      {"https://www.kalvex.com.tr:8443/yardim/surucu/akis",
       "blocked: yalnız apex kalvex.com.tr açılabilir"},
      {"https://evil.com\\@kalvex.com.tr/yardim/surucu/",
       "blocked: yalnız apex kalvex.com.tr açılabilir"},
      {"https://kalvex.com.tr/", "blocked: yalnız /yardim/surucu/ yolu açılabilir"},
      {"https://kalvex.com.tr/yardim/", "blocked: yalnız /yardim/surucu/ yolu açılabilir"},
      {"https://kalvex.com.tr/yardim/surucu/../../x",
       "blocked: yalnız /yardim/surucu/ yolu açılabilir"},
      {"https://kalvex.com.tr/yardim/surucu/%2e%2E/",
       "blocked: yalnız /yardim/surucu/ yolu açılabilir"},
      {"https://kalvex.com.tr:x/yardim/surucu/", "geçersiz URL: invalid port number"},
  };
  for (const auto& c : cases) {
    const auto result = open_driver_url(shell_, c.url);
    if (c.error.empty()) {
      EXPECT_TRUE(result.has_value()) << c.url << ": " << result.error();
    } else {
      ASSERT_FALSE(result.has_value()) << c.url;
      EXPECT_EQ(result.error(), c.error) << c.url;
    }
  }
  // The opener gets the link as given.
  EXPECT_EQ(shell_.opened(), (std::vector<std::string>{"https://kalvex.com.tr/yardim/surucu/akis",
                                                       "https://kalvex.com.tr/yardim/surucu/"}));
}

// The host comes out in lower case, percent-decoded, without user information or port, and the
// path without query or fragment. A backslash counts as a slash, so
// "https:\\evil.com\@kalvex.com.tr/" has the host evil.com and the rest becomes its path. Numeric
// hosts are normalised: 0x7f.1 is 127.0.0.1. A segment "%2e%2e" goes up one level, but the "%2e"
// in "a%2e" stays as written because that segment is not a dot segment.
TEST(ParseHttpsUrl, SeesHostAndPathAsABrowserDoes) {
  struct Case {
    std::string_view url;
    std::string_view host;  // empty: the parser's error is `path`
    std::string_view path;
  };
  const Case cases[] = {
      {"https://A.Kalvex.COM.tr/x/./y/../z?q#f", "a.kalvex.com.tr", "/x/z"},
      {"https:\\\\evil.com\\@kalvex.com.tr/", "evil.com", "/@kalvex.com.tr/"},
      {"https://u:p@host:8080", "host", "/"},
      {"https://k%61lvex.com.tr/", "kalvex.com.tr", "/"},
      {"https://0x7f.1/", "127.0.0.1", "/"},
      {"https://[::1]:9/", "[::1]", "/"},
      {"https://kalvex.com.tr/a%2e/b/..", "kalvex.com.tr", "/a%2e/"},
      {"https://kalvex.com.tr/a/%2e%2e", "kalvex.com.tr", "/"},
      {"https:///", "", "empty host"},
      {"https://a:70000/", "", "invalid port number"},
      {"https://a<b/", "", "invalid domain character"},
      {"https://1.2.3.999/", "", "invalid IPv4 address"},
      {"https://ğ.com/", "", "invalid international domain name"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_https_url(c.url);
    // An empty host can mark the failing rows because the parser refuses an empty host itself, so
    // no successful row needs one.
    if (c.host.empty()) {
      ASSERT_FALSE(parsed.has_value()) << c.url;
      EXPECT_EQ(parsed.error(), c.path) << c.url;
    } else {
      ASSERT_TRUE(parsed.has_value()) << c.url << ": " << parsed.error();
      EXPECT_EQ(parsed->host, c.host) << c.url;
      EXPECT_EQ(parsed->path, c.path) << c.url;
    }
  }
}

}  // namespace
}  // namespace kalvex::commands::window
