#include "tests/support/cms_sign.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "base/file.hpp"
#include "tests/support/fixtures.hpp"

namespace kalvex::testing {

namespace fs = std::filesystem;

Bytes openssl_cms_sign(const fs::path& pki, const fs::path& work, const std::string& signer,
                       ByteView data, const std::vector<std::string>& extra) {
  static std::atomic<int> counter{0};
  const std::string n = std::to_string(counter++);
  const fs::path input = work / ("cms-data-" + n), output = work / ("cms-" + n + ".der");
  EXPECT_TRUE(file::write_all(input, data));
  std::vector<std::string> args = {"cms",       "-sign",
                                   "-binary",   "-cades",
                                   "-md",       "sha256",
                                   "-in",       input.string(),
                                   "-signer",   (pki / (signer + ".pem")).string(),
                                   "-inkey",    (pki / (signer + ".key")).string(),
                                   "-certfile", (pki / "intermediate.pem").string(),
                                   "-outform",  "DER",
                                   "-out",      output.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const auto run = run_tool("openssl", args);
  EXPECT_EQ(run.code, 0) << run.err;
  return run.code == 0 ? read_file(output) : Bytes{};
}

Bytes with_flipped_byte(Bytes der, ByteView part) {
  const auto found = std::ranges::search(der, part);
  EXPECT_FALSE(found.empty()) << "the part is not in the DER";
  if (!found.empty()) *(found.end() - 1) ^= 0x01;
  return der;
}

}  // namespace kalvex::testing
