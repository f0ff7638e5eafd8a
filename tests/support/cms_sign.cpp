/*
 * Makes CMS signatures and signer certificates with the openssl command line, and damages DER for
 * negative tests. A reissued signer is returned as a path stem that the signing function accepts
 * in place of a PKI name, so the two can be chained. Input and output pass through files in the
 * caller's work folder, and a failing command fails the running test.
 */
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
  // Numbering the files lets several signatures be made in one work folder without overwriting
  // each other.
  static std::atomic<int> counter{0};
  const std::string n = std::to_string(counter++);
  const fs::path input = work / ("cms-data-" + n), output = work / ("cms-" + n + ".der");
  EXPECT_TRUE(file::write_all(input, data));
  // Joining a path with an absolute one drops the left side, which is why a stem from
  // reissued_signer works as the signer. The intermediate still comes from the PKI folder.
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
  // read_file aborts the process on a missing file, so the output is read only after a successful
  // run.
  return run.code == 0 ? read_file(output) : Bytes{};
}

std::string reissued_signer(const fs::path& pki, const fs::path& work, const std::string& name,
                            int days, const std::string& serial_hex) {
  const std::string stem = (work / name).string();
  fs::copy_file(pki / "signer.key", stem + ".key", fs::copy_options::overwrite_existing);
  // The certificate is turned back into a request, which keeps its subject and public key.
  // Extensions have to be copied in both this step and the next, or the new certificate would lose
  // them.
  const auto request =
      run_tool("openssl", {"x509", "-x509toreq", "-in", (pki / "signer.pem").string(), "-signkey",
                           (pki / "signer.key").string(), "-copy_extensions", "copyall", "-out",
                           stem + ".csr"});
  EXPECT_EQ(request.code, 0) << request.err;
  const auto issued = run_tool(
      "openssl", {"x509", "-req", "-in", stem + ".csr", "-CA", (pki / "intermediate.pem").string(),
                  "-CAkey", (pki / "intermediate.key").string(), "-days", std::to_string(days),
                  "-set_serial", serial_hex, "-copy_extensions", "copyall", "-out", stem + ".pem"});
  EXPECT_EQ(issued.code, 0) << issued.err;
  const auto der =
      run_tool("openssl", {"x509", "-in", stem + ".pem", "-outform", "DER", "-out", stem + ".der"});
  EXPECT_EQ(der.code, 0) << der.err;
  return stem;
}

// Flips only the lowest bit, so all lengths stay right and the DER still has its structure: 30 02
// 05 00 with the part 05 00 becomes 30 02 05 01. A part that is empty or not found fails the test
// and leaves the DER unchanged.
Bytes with_flipped_byte(Bytes der, ByteView part) {
  const auto found = std::ranges::search(der, part);
  EXPECT_FALSE(found.empty()) << "the part is not in the DER";
  if (!found.empty()) *(found.end() - 1) ^= 0x01;
  return der;
}

}  // namespace kalvex::testing
