/*
 * Checks how extra root certificates are read from a folder and how a file name is derived for a
 * root. The folder tests fill a temporary directory with good and bad files, load it, and compare
 * the certificates as DER bytes along with the exact warnings. Loading warns about what it skips,
 * while listing returns the same certificates with their file names and stays silent. The naming
 * tests need no files and check the stem and the digest suffix separately.
 */
#include "core/trust_store/store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "base/file.hpp"
#include "core/trust_store/root_file_name.hpp"
#include "tests/support/captured_log.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/fixtures.hpp"

namespace kalvex::trust_store {
namespace {

namespace fs = std::filesystem;

const fs::path& pki() { return testing::pki_fixtures(); }
Bytes der(const std::string& name) { return testing::read_file(pki() / (name + ".der")); }
std::string text_of(const fs::path& path) {
  const Bytes bytes = testing::read_file(path);
  return std::string(as_text(bytes));
}

// A failed ASSERT returns from this helper only; the calling test is marked as failed but runs on.
void put(const fs::path& path, std::string_view content) {
  ASSERT_TRUE(file::write_all(path, as_bytes(content)));
}

TEST(ExtraRoots, ReadsAcceptedExtensionsInNameOrderAndSkipsTheRestWithAWarning) {
  const fs::path dir = testing::temp_dir("extra-roots");
  const std::string root_pem = text_of(pki() / "root.pem");
  const std::string key_pem = text_of(pki() / "root.key");
  ASSERT_TRUE(file::write_all(dir / "a-root.der", der("root")));
  put(dir / "b-intermediate.PEM", text_of(pki() / "intermediate.pem"));
  // A certificate followed by a key is accepted and yields the certificate alone. The next file
  // holds the same two blocks the other way round and is skipped whole, so the order inside a PEM
  // file matters.
  put(dir / "c-cert-then-key.Crt", root_pem + key_pem);
  put(dir / "d-key-then-cert.pem", key_pem + root_pem);
  // A revocation list under an accepted extension: the name gets the file read, but its content
  // decides whether it is kept.
  ASSERT_TRUE(file::write_all(dir / "e-crl.crt", testing::read_file(pki() / "root.crl")));
  put(dir / "f-ignored.cer", root_pem);
  put(dir / "g-no-extension", root_pem);
  fs::create_directory(dir / "h-folder.crt");
  ASSERT_EQ(::mkfifo((dir / "i-fifo.crt").c_str(), 0600), 0);  // would block a plain read
  // The padding alone is as long as the limit, so the certificate in front of it pushes the file
  // over. It must be refused for its size, since the PEM text itself is good.
  put(dir / "j-large.pem", root_pem + std::string(kMaxRootFileSize, '\n'));
  ASSERT_TRUE(file::write_all(dir / "k-again.der", der("root")));

  testing::CapturedLog log(log::Level::Warn);
  // Files a, b, c and k give the four entries. The root appears three times because duplicates are
  // kept.
  EXPECT_EQ(load_extra_roots_from(dir),
            (std::vector<Bytes>{der("root"), der("intermediate"), der("root"), der("root")}));
  const std::string p = dir.string() + "/";
  for (const std::string name : {"d-key-then-cert.pem", "e-crl.crt"}) {
    EXPECT_EQ(log.messages(log::Level::Warn,
                           "extra-root " + p + name + ": not a valid PEM/DER certificate, skipped")
                  .size(),
              1u)
        << name;
  }
  for (const std::string name : {"h-folder.crt", "i-fifo.crt", "j-large.pem"}) {
    EXPECT_EQ(log.messages(log::Level::Warn, "extra-root " + p + name + ": read failed: ").size(),
              1u)
        << name;
  }
  // Two rejected contents and three failed reads make five lines, so f-ignored.cer and
  // g-no-extension are passed over without a warning.
  EXPECT_EQ(log.lines().size(), 5u);

  testing::CapturedLog quiet(log::Level::Trace);
  const auto listed = list_extra_roots_from(dir);
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0].first, "a-root.der");
  EXPECT_EQ(listed[1], (std::pair<std::string, Bytes>{"b-intermediate.PEM", der("intermediate")}));
  EXPECT_EQ(listed[3].first, "k-again.der");
  EXPECT_TRUE(quiet.lines().empty());
}

TEST(ExtraRoots, AMissingDirectoryGivesNothingAndLogsNothing) {
  const fs::path home = testing::temp_dir("extra-roots-home");
  testing::EnvOverrides env{{"HOME", home.string()}};
  testing::CapturedLog log(log::Level::Trace);
  EXPECT_TRUE(load_configured_extra_roots().empty());
  EXPECT_TRUE(list_extra_roots_from(home / ".kalvex-qes" / "trusted-roots").empty());
  EXPECT_TRUE(log.lines().empty());

  fs::create_directories(home / ".kalvex-qes" / "trusted-roots");
  ASSERT_TRUE(file::write_all(home / ".kalvex-qes" / "trusted-roots" / "r.crt", der("root")));
  // The same call returned nothing before the folder was made, so the folder is looked up again on
  // each call instead of being remembered.
  EXPECT_EQ(load_configured_extra_roots(), std::vector<Bytes>{der("root")});
}

TEST(RootFileName, DerivesTheStemFromTheCommonName) {
  // In the first row the spaces become hyphens and the slash is dropped, which leaves two hyphens
  // in a row. A name with nothing left after trimming, or no name, falls back to "kok-sertifika".
  // The "ğ" row starts with 69 characters and keeps 60, which take 61 bytes in UTF-8.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"Örnek Kök CA / Test", "Örnek-Kök-CA--Test"},
      {" . .. . ", "kok-sertifika"},
      {std::nullopt, "kok-sertifika"},
      {std::string(70, 'a'), std::string(60, 'a')},
      {std::string(70, 'a').replace(0, 2, "ğ"),
       "ğ" + std::string(59, 'a')},  // characters, not bytes
      {"..Şirket_1 (Kök).", "Şirket_1-Kök"},
  };
  for (const auto& [cn, stem] : cases) EXPECT_EQ(root_file_stem(cn), stem) << cn.value_or("none");
  EXPECT_EQ(root_file_stem(std::string(70, '\xc3') /* invalid UTF-8 */), "kok-sertifika");
  // The suffix is the first eight hex digits of the digest of the certificate bytes, so two roots
  // that share a common name still get different file names.
  EXPECT_EQ(root_file_name("Kök", as_bytes("x")),
            "Kök-2d711642.crt");  // SHA-256("x") = 2d711642b726b044...
}

}  // namespace
}  // namespace kalvex::trust_store
