/*
 * Prepares what one bulk signing run needs and starts it with fakes for the token and the event
 * receiver. The bench points HOME at its own temporary folder, loads the test signer's certificate
 * and key, and has helpers that write sources under docs and build a config for them. Set up
 * script, sink and cancel before calling run; script and sink are shared with it, so they can be
 * read afterwards.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/bulk/run_batch.hpp"
#include "base/file.hpp"
#include "base/hex.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/app/bulk/batch_fakes.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/software_key.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::bulk::testing {

namespace kt = kalvex::testing;

// Whether pdfsig finds the file's signature cryptographically valid (the
// signer's trust aside).
inline bool pdfsig_finds_valid(const std::filesystem::path& pdf) {
  // Searches the whole output, so in a file with several signatures one valid signature is enough
  // for true.
  const auto checked = kt::run_tool("pdfsig", {"-nocert", pdf.string()});
  return checked.out.find("Signature Validation: Signature is Valid.") != std::string::npos;
}

// One run's surroundings: a home folder (the audit log's and the sources'),
// the test PKI's RSA signer as the token's key, the fakes and the cancel flag.
class BatchBench {
 public:
  // Expects signer.der and signer.key in the given folder; they must belong together, since
  // signatures are made with the key and checked against the certificate.
  explicit BatchBench(const std::filesystem::path& pki) {
    env_.set("HOME", home_.path().string());
    const Bytes der = kt::read_file(pki / "signer.der");
    const auto names = kt::certificate_names(der).value();
    cert_ = {hex::encode(crypto::sha256(der)), names.subject, names.issuer, "", "", der, {1}, 0, 1};
    key_ = kt::SoftwareKey::load(pki / "signer.key").value();
    std::filesystem::create_directories(docs());
  }

  std::filesystem::path home() const { return home_.path(); }
  std::filesystem::path docs() const { return home_ / "docs"; }
  std::filesystem::path reports() const { return home_ / "reports"; }

  // A source file in the docs folder: a fixture PDF or the given bytes.
  std::filesystem::path fixture(const std::string& name, const std::string& fixture_name) {
    return write(name, kt::read_file(kt::pdf_fixtures() / fixture_name));
  }
  std::filesystem::path write(const std::string& name, const Bytes& bytes) {
    const auto path = docs() / name;
    EXPECT_TRUE(file::write_all(path, bytes));
    return path;
  }

  orchestrator::BatchConfig config(std::vector<std::filesystem::path> paths) const {
    orchestrator::BatchConfig c;
    c.paths = std::move(paths);
    c.base.role_name = "Onaylayan";
    c.base.page = 0;
    c.base.rect = {0.1, 0.1, 0.3, 0.1};
    c.cert = cert_;
    c.reports_dir = reports();
    c.output = pipeline::NestedFolder{};
    return c;
  }

  orchestrator::BatchOutcome run(orchestrator::BatchConfig config,
                                 std::shared_ptr<orchestrator::PinGateReader> reader = nullptr) {
    // The signer gets a copy of the key, so a bench can run more than once. Counts in script carry
    // on, though: after a run of 3 signatures, the next one is number 4 for sign_errors.
    return orchestrator::run_batch(std::move(config), SecretBuffer::take(std::string("1234")),
                                   std::make_unique<FakeSigner>(*key_, script), cancel, sink,
                                   std::move(reader));
  }

  std::shared_ptr<SignerScript> script = std::make_shared<SignerScript>();
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  CancelFlag cancel;

 private:
  // Declared before env_, so the folder is destroyed after it.
  kt::TempDir home_{"bulk-run"};
  kt::EnvOverrides env_;
  pkcs11::CertInfo cert_;
  // Optional because the key is loaded in the constructor's body; run relies on it being set.
  std::optional<kt::SoftwareKey> key_;
};

}  // namespace kalvex::bulk::testing
