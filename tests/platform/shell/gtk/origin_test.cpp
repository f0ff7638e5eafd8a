/*
 * Pins down which addresses count as the application's own, for pages and for blobs, and how page
 * addresses are built. Each table row pairs an address with the expected verdict, and a failure
 * prints the address.
 */
#include "platform/shell/gtk/origin.hpp"

#include <gtest/gtest.h>

namespace kalvex::shell::gtk {
namespace {

TEST(OurOrigin, AdmitsOnlyAddressesOfKalvexApp) {
  struct Case {
    std::string_view uri;
    bool ours;
  };
  // Acceptance needs the exact lower-case scheme and host followed at once by a slash; a longer
  // host, a user part, a port or a bare host without the slash is refused.
  const Case cases[] = {
      {"kalvex://app/index.html", true},
      {"kalvex://app/", true},
      {"kalvex://app/assets/x.js?q#f", true},
      {"kalvex://app", false},
      {"kalvex://app.evil/index.html", false},
      {"kalvex://app@evil/index.html", false},
      {"kalvex://app:80/index.html", false},
      {"kalvex://APP/index.html", false},
      {"https://app/index.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_our_origin(c.uri), c.ours) << c.uri;
}

TEST(OurOrigin, AdmitsOnlyObjectAddressesOfKalvexApp) {
  struct Case {
    std::string_view uri;
    bool ours;
  };
  const Case cases[] = {
      {"blob:kalvex://app/7c1e9a52-0b8e-4d5e-9a40-3f2b1c6d8e11", true},
      {"blob:kalvex://app.evil/7c1e9a52", false},
      {"blob:null/7c1e9a52", false},
      {"blob:https://app/7c1e9a52", false},
      {"kalvex://app/index.html", false},
      {"blob:", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_our_blob(c.uri), c.ours) << c.uri;
}

TEST(OurOrigin, BuildsPageAddresses) {
  // With or without a leading slash in the argument, exactly one follows the host.
  EXPECT_EQ(page_address("index.html"), "kalvex://app/index.html");
  EXPECT_EQ(page_address("/splash.html"), "kalvex://app/splash.html");
}

}  // namespace
}  // namespace kalvex::shell::gtk
