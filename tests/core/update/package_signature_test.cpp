// Package signatures made by the minisign tool itself: what it signs in the
// prehashed form with the offered version verifies, every alteration and the
// legacy form do not, and whatever verifies here passes the tool's own check.
#include "core/update/package_signature.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "base/file.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/run.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/update_peer.hpp"

namespace kalvex::update {
namespace {

// The fixture runs this program for keys, signatures and cross-checks, so its tests fail where it
// is not installed at this path.
const std::filesystem::path kMinisign = "/usr/bin/minisign";

// A file that can't be read gives an empty string, which then shows up as a failed parse in the
// caller.
std::string read_text(const std::filesystem::path& path) {
  const auto bytes = file::read_all(path);
  return bytes ? std::string(as_text(*bytes)) : "";
}

// The ASSERT lines leave only this function, so a caller that must stop as well has to wrap the
// call, as SetUp does.
void run_minisign(std::vector<std::string> args) {
  const auto result = testing::run(kMinisign, std::move(args));
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->status.code, 0) << result->out << result->err;
}

class PackageSignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The length of 12 keeps the zero byte and the two bytes after it; without it the text would
    // end after the 9 letters of "a package".
    ASSERT_TRUE(file::write_all(package_, as_bytes(std::string_view("a package\0\x01\x02", 12))));
    // Two key pairs are made: "key" is the one the check trusts, and "other" signs equally well
    // formed signatures that must be refused. The option -W leaves the secret key without a
    // password, so no prompt can block the test.
    for (const char* name : {"key", "other"}) {
      ASSERT_NO_FATAL_FAILURE(run_minisign({"-G", "-W", "-p", (dir_ / name).string() + ".pub", "-s",
                                            (dir_ / name).string() + ".key"}));
    }
  }

  // The signature file minisign writes for the package.
  std::string sign(const std::string& key, const std::string& comment, bool legacy = false) {
    // Every call writes to the same signature file, so the text is returned as a copy that a later
    // call can't change.
    std::vector<std::string> args = {"-S",
                                     "-s",
                                     (dir_ / key).string() + ".key",
                                     "-m",
                                     package_.string(),
                                     "-x",
                                     signature_.string(),
                                     "-t",
                                     comment};
    if (legacy) args.push_back("-l");
    run_minisign(args);
    return read_text(signature_);
  }

  // Whether the updater's check accepts `signature` for `package` and 0.3.3;
  // what it accepts must also pass minisign's own prehashed check.
  bool accepts(const std::string& signature, ByteView package) {
    // The public key is that of "key" whichever key signed, which is what makes the "other" case
    // fail.
    const auto key = parse_public_key(read_text(dir_ / "key.pub"));
    EXPECT_TRUE(key) << key.error();
    const auto parsed = parse_signature(signature);
    // A signature that does not parse counts as refused, as the table below makes no difference
    // between the two.
    if (!key || !parsed) return false;
    const bool accepted = verifies(
        *key, *parsed, crypto::digest(crypto::DigestAlgorithm::Blake2b512, package), "0.3.3");
    if (accepted) {
      // The signature may have been altered in memory only, so it is written out again for the
      // tool to judge the same text. The tool reads the package from disk and not from the
      // argument; the two are equal in the rows that expect acceptance.
      EXPECT_TRUE(file::write_all(signature_, as_bytes(signature)));
      run_minisign({"-V", "-H", "-p", (dir_ / "key.pub").string(), "-m", package_.string(), "-x",
                    signature_.string()});
    }
    return accepted;
  }

  Bytes package() { return *file::read_all(package_); }

  testing::TempDir dir_;
  std::filesystem::path package_ = dir_ / "package";
  std::filesystem::path signature_ = dir_ / "package.minisig";
};

TEST_F(PackageSignatureTest, AcceptsOnlyTheUnalteredPrehashedSignatureOfTheOfferedVersion) {
  // The signature is a function so that signing runs inside the loop, under the trace that names
  // the row. Rows that leave out the last member expect a refusal.
  struct Case {
    const char* what;
    std::function<std::string()> signature;
    std::function<Bytes(Bytes)> package;
    bool accepted = false;
  };
  const auto unchanged = [](Bytes bytes) { return bytes; };
  // The version has to stand in a field of its own, named version and parted from others by tabs.
  // "version:0.3.33" begins with the wanted text but is another version, and a bare "0.3.3" has no
  // field name.
  const std::vector<Case> cases = {
      {"prehashed, version:0.3.3", [&] { return sign("key", "version:0.3.3"); }, unchanged, true},
      {"version among other fields",
       [&] { return sign("key", "timestamp:1\tversion:0.3.3\tfile:x"); }, unchanged, true},
      {"legacy form", [&] { return sign("key", "version:0.3.3", true); }, unchanged},
      {"another key", [&] { return sign("other", "version:0.3.3"); }, unchanged},
      {"another version", [&] { return sign("key", "version:0.3.4"); }, unchanged},
      {"a version as a prefix", [&] { return sign("key", "version:0.3.33"); }, unchanged},
      {"no version field", [&] { return sign("key", "0.3.3"); }, unchanged},
      {"one package byte flipped", [&] { return sign("key", "version:0.3.3"); },
       [](Bytes bytes) {
         // The copy is changed in its fourth byte and keeps its length, so only the digest can
         // give it away.
         bytes[3] ^= 0x01;
         return bytes;
       }},
      {"signature byte flipped",
       [&] { return testing::flip_in_base64_line(sign("key", "version:0.3.3"), 1, 20); },
       unchanged},
      {"trusted comment altered",
       [&] {
         std::string text = sign("key", "version:0.3.3\tx");
         // Adding 1 steps over the tab to the "x". The version field and the package signature
         // stay intact, so the refusal has to come from the global signature, which covers the
         // trusted comment.
         text[text.find("\tx") + 1] = 'y';
         return text;
       },
       unchanged},
      {"global signature byte flipped",
       [&] { return testing::flip_in_base64_line(sign("key", "version:0.3.3"), 3, 5); }, unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string signature = c.signature();
    // The package is read afresh for each row, so a flipped byte does not carry over to the next.
    EXPECT_EQ(accepts(signature, c.package(package())), c.accepted);
  }
}

// These texts fail on their form alone, so the test does without the fixture and the minisign
// program. The last one has a comment line but no signature after it.
TEST(PackageSignatureFiles, RefusesKeysAndSignaturesOfAnotherShape) {
  EXPECT_FALSE(parse_public_key("RWQ="));
  EXPECT_FALSE(parse_public_key("untrusted comment: x\nuntrusted comment: y\nRWQ=\n"));
  EXPECT_FALSE(parse_signature("untrusted comment: x\n"));
}

}  // namespace
}  // namespace kalvex::update
