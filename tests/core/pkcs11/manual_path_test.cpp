/*
 * Checks that validate_manual_module_path accepts a path or rejects it for the exact reason. Where
 * a path breaks two rules the reason shows which comes first: /tmp/libx.so is outside the system
 * directories but reports TempDirectory.
 */
#include "core/pkcs11/manual_path.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace kalvex::pkcs11::manual_path {
namespace {

TEST(ValidateManualModulePath, AppliesTheRulesInOrder) {
  using R = ManualPathReject;
  // Directory names match as whole components and in any case: /OPT and TMP count, but
  // /usr/library is not /usr/lib and tmpfiles is not tmp. A bare /usr/lib fails because it names
  // nothing inside the directory.
  const struct {
    std::string_view path;
    std::optional<ManualPathReject> reject;
  } cases[] = {
      {"/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so", std::nullopt},
      {"/usr/lib64/libvendor.so", std::nullopt},
      {"/usr/local/lib/libakisp11.so", std::nullopt},
      {"/lib/libvendor.so.1", std::nullopt},
      {"/OPT/Vendor/lib/libp11.so", std::nullopt},
      {"/home/user/Downloads/libakisp11.so", R::OutsideSystemDirs},
      {"/usr/lib", R::OutsideSystemDirs},
      {"/usr/library/x.so", R::OutsideSystemDirs},
      {"/usr/local/lib/tmp/libx.so", R::TempDirectory},
      {"/opt/TMP/libx.so", R::TempDirectory},
      {"/tmp/libx.so", R::TempDirectory},
      {"/usr/lib/tmpfiles/libx.so", std::nullopt},
      {"libx.so", R::NotAbsolute},
      {"", R::NotAbsolute},
      {"\\\\server\\share\\x.so", R::NetworkShare},
  };
  for (const auto& c : cases) {
    const auto result = validate_manual_module_path(std::string(c.path));
    if (c.reject) {
      ASSERT_FALSE(result) << c.path;
      EXPECT_EQ(result.error(), *c.reject) << c.path;
    } else {
      EXPECT_TRUE(result) << c.path;
    }
  }
}

}  // namespace
}  // namespace kalvex::pkcs11::manual_path
