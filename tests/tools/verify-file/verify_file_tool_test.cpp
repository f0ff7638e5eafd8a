// verify-file run as a new user would run it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/file.hpp"
#include "base/json.hpp"
#include "base/time.hpp"
#include "tests/support/cms_sign.hpp"
#include "tests/support/fixtures.hpp"

namespace kalvex::tools {
namespace {

namespace fs = std::filesystem;

// Runs the built verify-file program as a separate process and checks its exit code and both
// output streams. The suite signs one letter once and puts the test root in a folder of its own;
// the tests then combine these files with different options. Together they cover exit codes 2, 1
// and 0, and for 0 also the shape of the JSON line and the verdict in it.
testing::ToolResult verify_file(const std::vector<std::string>& args) {
  return testing::run_program(fs::path(KALVEX_BIN_DIR) / "verify-file", args);
}

class VerifyFileTool : public ::testing::Test {
 protected:
  // Runs once for the suite, so the tests share one directory and one signature. A test that adds
  // a file must not overwrite the letter, its signature or the roots folder.
  static void SetUpTestSuite() {
    dir_ = new fs::path(testing::temp_dir("verify-file-tool"));
    const fs::path& pki = testing::pki_fixtures();
    const Bytes content = to_bytes("a signed letter\n");
    ASSERT_TRUE(file::write_all(*dir_ / "letter.txt", content));
    ASSERT_TRUE(file::write_all(*dir_ / "letter.txt.p7s",
                                testing::openssl_cms_sign(pki, *dir_, "signer", content)));
    fs::create_directories(*dir_ / "roots");
    fs::copy_file(pki / "root.pem", *dir_ / "roots" / "test-root.crt");
  }
  static void TearDownTestSuite() { delete dir_; }
  static std::string path(const std::string& name) { return (*dir_ / name).string(); }

  // Null until SetUpTestSuite has run, and path() dereferences it, so argument lists that use
  // path() have to be built inside the test bodies.
  static inline fs::path* dir_ = nullptr;
};

TEST_F(VerifyFileTool, UsageErrorsExitTwoWithTheUsageOnStandardError) {
  // In order: no FILE, an option that is not known alone and then after a FILE, an option without
  // its value, a time that does not parse, a second FILE, and a repeated option whose two values
  // are equal.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--help"},
      {path("letter.txt.p7s"), "--unknown", "x"},
      {path("letter.txt.p7s"), "--original"},
      {path("letter.txt.p7s"), "--at", "yesterday"},
      {path("letter.txt.p7s"), path("letter.txt")},
      {path("letter.txt.p7s"), "--at", "2027-01-01T00:00:00Z", "--at", "2027-01-01T00:00:00Z"},
  };
  for (const auto& args : cases) {
    const auto r = verify_file(args);
    EXPECT_EQ(r.code, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(r.out, "") << ::testing::PrintToString(args);
    EXPECT_TRUE(r.err.starts_with("usage: verify-file FILE")) << r.err;
  }
}

TEST_F(VerifyFileTool, UnreadableInputsExitOne) {
  // Over the application's cap (sparse: no disk space taken).
  ASSERT_TRUE(file::write_all(*dir_ / "huge.pdf", to_bytes("%PDF-1.7\n")));
  // 256 << 20 is 268435456 bytes, so the file is one byte larger than 256 MiB.
  fs::resize_file(*dir_ / "huge.pdf", (std::uintmax_t{256} << 20) + 1);
  // The last three cases name a readable FILE, so the failure can only come from the option's
  // path.
  const std::vector<std::vector<std::string>> cases = {
      {path("missing.pdf")},
      {dir_->string()},
      {path("huge.pdf")},
      {path("letter.txt.p7s"), "--original", path("huge.pdf")},
      {path("letter.txt.p7s"), "--original", path("missing.txt")},
      {path("letter.txt.p7s"), "--extra-roots", path("no-such-dir")},
  };
  for (const auto& args : cases) {
    const auto r = verify_file(args);
    EXPECT_EQ(r.code, 1) << ::testing::PrintToString(args);
    EXPECT_EQ(r.out, "") << ::testing::PrintToString(args);
    EXPECT_NE(r.err.find("verify-file: cannot read"), std::string::npos) << r.err;
  }
}

TEST_F(VerifyFileTool, PrintsOneLineOfReportJsonWhateverTheVerdict) {
  // The first case has the right original, the root and a time one hour ahead, and is GECERLI.
  // Leaving out the root, or moving the time to 2040, gives DOGRULANAMADI; giving the signature
  // file itself as the original gives GECERSIZ. The unsigned letter still exits 0, with no
  // signature in its report.
  const struct {
    std::vector<std::string> args;
    std::string verdict;  // of the one signature; empty: none
  } cases[] = {
      {{path("letter.txt.p7s"), "--original", path("letter.txt"), "--extra-roots", path("roots"),
        "--at", time::rfc3339_tr(time::system_now() + std::chrono::hours(1))},
       "GECERLI"},
      {{path("letter.txt.p7s"), "--original", path("letter.txt")}, "DOGRULANAMADI"},
      {{path("letter.txt.p7s"), "--original", path("letter.txt"), "--extra-roots", path("roots"),
        "--at", "2040-01-01T00:00:00Z"},
       "DOGRULANAMADI"},
      {{path("letter.txt.p7s"), "--original", path("letter.txt.p7s"), "--extra-roots",
        path("roots")},
       "GECERSIZ"},
      {{path("letter.txt")}, ""},
  };
  for (const auto& c : cases) {
    const auto r = verify_file(c.args);
    ASSERT_EQ(r.code, 0) << ::testing::PrintToString(c.args) << r.err;
    ASSERT_TRUE(r.out.ends_with("}\n")) << r.out;
    // The first newline is also the last character, so the output is exactly one line.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
    const auto parsed = json::parse_strict(r.out);
    ASSERT_TRUE(parsed) << r.out;
    const auto& report = *parsed;
    // Key order is checked on the raw text, because looking keys up in the parsed report would
    // succeed in any order.
    EXPECT_TRUE(r.out.starts_with("{\"signature_count\":")) << r.out;
    EXPECT_LT(r.out.rfind("\"signatures\":"), r.out.rfind("\"note\":")) << r.out;
    if (c.verdict.empty()) {
      EXPECT_EQ(report["signature_count"], 0) << r.out;
      EXPECT_TRUE(report["note"].is_string()) << r.out;
    } else {
      // Stops here on a wrong count, since the next line reads the first signature.
      ASSERT_EQ(report["signature_count"], 1) << r.out;
      EXPECT_EQ(report["signatures"][0]["verdict"], c.verdict) << r.out;
    }
  }
}

}  // namespace
}  // namespace kalvex::tools
