/*
 * Follows try_load through its attempts to initialise a fake module. It calls C_Initialize with
 * one flags value after another, then with a null argument once they are all refused, and reports
 * a load error if that fails too. FAKE_P11_INIT_ACCEPT names the flags the fake takes, and the
 * captured log shows which way the load went.
 */
#include "core/pkcs11/loader.hpp"

#include <gtest/gtest.h>

#include "tests/fakes/pkcs11/fake_module.hpp"
#include "tests/support/captured_log.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::pkcs11::loader {
namespace {

using log::Level;

class TryLoadTest : public ::testing::Test {
 protected:
  // The tests keep the returned path because log lines and error texts contain it.
  std::filesystem::path fresh() { return testing::fresh_fake_module(dir_.path()); }

  testing::TempDir dir_;
  testing::EnvOverrides env_;
  testing::CapturedLog log_;
};

TEST_F(TryLoadTest, FallsBackToTheNextFlagsAfterARefusal) {
  // With only 2 accepted, the attempt with flags=0 is refused and flags=2 ends the search, so
  // exactly two trace lines appear.
  env_.set("FAKE_P11_INIT_ACCEPT", "2");
  const auto path = fresh();
  const auto loaded = try_load(path, ModuleVendor::Etugra);
  ASSERT_TRUE(loaded) << display(loaded.error());
  EXPECT_EQ(loaded->path, path);
  EXPECT_EQ(loaded->vendor, ModuleVendor::Etugra);
  const auto traces = log_.messages(Level::Trace, "C_Initialize");
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_EQ(traces[0], "PKCS#11 C_Initialize rejected flags=0 for " + path.string() +
                           ": C_Initialize failed: CKR_ARGUMENTS_BAD (0x00000007)");
  EXPECT_EQ(traces[1], "PKCS#11 C_Initialize accepted flags=2 for " + path.string());
  // Asking for the slots shows that the returned context is initialised and usable.
  EXPECT_TRUE(loaded->context.slot_list(true));
}

TEST_F(TryLoadTest, AcceptsAlreadyInitializedThroughTheLegacyPath) {
  env_.set("FAKE_P11_INIT_ACCEPT", "");
  // This is the standard code for a module that is already initialised. The four attempts with
  // flags still count it as a refusal; only the call with a null argument takes it as success.
  env_.set("FAKE_P11_INIT_REFUSE_RV", "0x191");
  const auto path = fresh();
  const auto loaded = try_load(path, ModuleVendor::Akis);
  ASSERT_TRUE(loaded) << display(loaded.error());
  EXPECT_EQ(log_.messages(Level::Trace, "rejected flags=").size(), 4u);
  EXPECT_EQ(log_.messages(Level::Trace,
                          "C_Initialize(NULL_PTR) accepted for " + path.string() + " (legacy path)")
                .size(),
            1u);
}

TEST_F(TryLoadTest, ReportsTheLastRefusalWhenTheLegacyPathFailsToo) {
  env_.set("FAKE_P11_INIT_ACCEPT", "");
  const auto path = fresh();
  const auto loaded = try_load(path, ModuleVendor::Unknown);
  ASSERT_FALSE(loaded);
  // The error carries the refusal from the attempts with flags, while the result of the null call
  // appears only in the warning, so both are needed to see the whole failure.
  EXPECT_EQ(display(loaded.error()), "module load failed: " + path.string() +
                                         ": C_Initialize failed: CKR_ARGUMENTS_BAD (0x00000007)");
  const auto warnings = log_.messages(Level::Warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("C_Initialize(NULL) rv=0x00000007"), std::string::npos) << warnings[0];
}

TEST_F(TryLoadTest, FailsAtOnceWhenTheLibraryOrItsFunctionListIsMissing) {
  // One path has no library at all, the other is a library without a function list. Neither gets
  // as far as C_Initialize, hence no trace of the legacy path.
  for (const std::filesystem::path& path :
       {dir_ / "missing.so", testing::no_function_list_module_path()}) {
    const auto loaded = try_load(path, ModuleVendor::Unknown);
    ASSERT_FALSE(loaded) << path;
    EXPECT_EQ(loaded.error().kind, PkcsErrorKind::ModuleLoad);
    EXPECT_TRUE(display(loaded.error()).starts_with("module load failed: " + path.string() + ": "));
  }
  EXPECT_TRUE(log_.messages(Level::Trace, "legacy").empty());
}

}  // namespace
}  // namespace kalvex::pkcs11::loader
