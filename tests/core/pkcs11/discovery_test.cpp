/*
 * Checks which modules discover_modules returns from a table of candidates and an optional config
 * file. Table entries stay if their path exists, while the module named in the config is put first
 * only when its location and recorded digest pass. Accepting it writes an audit line under HOME,
 * which the fixture points at a temporary directory so the lines can be counted.
 */
#include "core/pkcs11/discovery.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/app_dirs/config.hpp"
#include "base/file.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::pkcs11::discovery {
namespace {

const std::filesystem::path kSoftHsm = "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so";

class DiscoveryTest : public ::testing::Test {
 protected:
  // SoftHSM2 has to be really installed because an approved module must lie in a system directory;
  // a file in the temporary directory would be refused for its place. HOME is set before any
  // discovery so that the audit log lands where autoloaded_lines() looks.
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kSoftHsm)) << "SoftHSM2 is not installed at " << kSoftHsm;
    env_.set("HOME", home_.path().string());
  }

  // Passing nullopt leaves that value unset in the config. Calls within one test write to the same
  // file, so the latest config replaces the earlier one.
  std::filesystem::path config_with(const std::optional<std::string>& path,
                                    const std::optional<std::string>& sha256) {
    const app_dirs::Config config{path, sha256, std::nullopt, {}};
    const auto file = home_ / "config.json";
    EXPECT_TRUE(app_dirs::write_config(file, config));
    return file;
  }

  std::string softhsm_sha() { return *app_dirs::sha256_file(kSoftHsm); }

  // A log that cannot be read counts as zero, which covers the time before the first event. The
  // search moves on by one character after a hit so that it does not find the same one again.
  long autoloaded_lines() {
    const auto log = file::read_all(home_.path() / ".kalvex-qes" / "audit.log");
    if (!log) return 0;
    const std::string text(as_text(*log));
    long count = 0;
    for (std::size_t at = 0;
         (at = text.find("\"manual_pkcs11_module_autoloaded\"", at)) != std::string::npos; ++at) {
      ++count;
    }
    return count;
  }

  testing::TempDir home_;
  testing::EnvOverrides env_;
};

TEST_F(DiscoveryTest, KeepsExistingCandidatesInTableOrder) {
  ASSERT_TRUE(file::write_all(home_ / "b.so", as_bytes("x")));
  std::filesystem::create_directory(home_ / "dir.so");
  const std::string b = (home_ / "b.so").string(), dir = (home_ / "dir.so").string(),
                    missing = (home_ / "missing.so").string();
  const Candidate table[] = {
      {missing, ModuleVendor::Akis}, {b, ModuleVendor::Etugra}, {dir, ModuleVendor::Akis}};
  // Existence is the only demand on a table entry: the directory dir.so and the one-byte b.so both
  // stay, and missing.so drops out.
  EXPECT_EQ(discover_modules(table, std::nullopt),
            (std::vector<DetectedModule>{{b, ModuleVendor::Etugra}, {dir, ModuleVendor::Akis}}));
  EXPECT_TRUE(discover_modules({}, home_ / "no-config.json").empty());
}

TEST_F(DiscoveryTest, PutsTheApprovedModuleFirstAndAuditsItOncePerHash) {
  const auto config = config_with(kSoftHsm.string(), softhsm_sha());
  const Candidate table[] = {{kSoftHsm.c_str(), ModuleVendor::Etugra}};
  const auto before = autoloaded_lines();
  // The same path is expected twice, since the approved entry is not merged with the table's. It
  // carries the vendor Unknown, while the table entry keeps its own.
  const std::vector<DetectedModule> expected{{kSoftHsm, ModuleVendor::Unknown},
                                             {kSoftHsm, ModuleVendor::Etugra}};
  EXPECT_EQ(discover_modules(table, config), expected);
  EXPECT_EQ(discover_modules(table, config), expected);
  // Two discoveries with the same hash add one line between them; the different hash below brings
  // the total to two.
  EXPECT_EQ(autoloaded_lines() - before, 1);

  audit_config_override_autoloaded(std::string(64, 'e'));
  EXPECT_EQ(autoloaded_lines() - before, 2);
}

TEST_F(DiscoveryTest, DropsAnApprovedModuleThatFailsAnyCheck) {
  ASSERT_TRUE(file::write_all(home_ / "libp11.so", as_bytes("module")));
  // By its spelling this path lies under /usr/lib, but it resolves to a file outside /usr/. The
  // assertion guards that premise, which depends on how the system lays out its files.
  const auto link_out = std::filesystem::path("/usr/lib/ssl/openssl.cnf");
  ASSERT_TRUE(std::filesystem::is_symlink(link_out) &&
              !std::filesystem::canonical(link_out).string().starts_with("/usr/"))
      << link_out << " is no longer a link out of the system directories";
  // The same digest in capitals must not match, so the comparison is on the exact lower-case text.
  std::string upper = softhsm_sha();
  std::ranges::transform(upper, upper.begin(), ::toupper);
  const struct {
    std::optional<std::string> path, sha256;
    std::string_view why;
  } cases[] = {
      {kSoftHsm.string(), std::nullopt, "no recorded digest"},
      {kSoftHsm.string(), std::string(64, '0'), "the file changed since approval"},
      {kSoftHsm.string(), upper, "digest in upper case"},
      {(home_ / "libp11.so").string(), *app_dirs::sha256_file(home_ / "libp11.so"),
       "outside the system directories"},
      {link_out.string(), *app_dirs::sha256_file(link_out), "a link out of the tree"},
      {"/usr/lib/missing-module.so", std::string(64, '0'), "missing file"},
      {std::nullopt, softhsm_sha(), "no path"},
  };
  const auto before = autoloaded_lines();
  for (const auto& c : cases) {
    EXPECT_TRUE(discover_modules({}, config_with(c.path, c.sha256)).empty()) << c.why;
  }
  // A refused module must leave no trace of having been autoloaded.
  EXPECT_EQ(autoloaded_lines(), before);
}

TEST(DefaultCandidates, NameTheVendorModulesInTheSystemLibraryDirectories) {
  const auto table = default_candidates();
  // Adding or removing a candidate means changing this count as well.
  ASSERT_EQ(table.size(), 12u);
  EXPECT_EQ(table[0].path, "/usr/lib/libakisp11.so");
  EXPECT_EQ(table[0].vendor, ModuleVendor::Akis);
  for (const Candidate& c : table) {
    EXPECT_TRUE(c.path.starts_with("/usr/lib/") || c.path.starts_with("/usr/local/lib/")) << c.path;
    EXPECT_TRUE(c.path.ends_with(".so")) << c.path;
  }
}

}  // namespace
}  // namespace kalvex::pkcs11::discovery
