/*
 * Drives the built program against a real SoftHSM2 token, first as a probe child, then through the
 * listing worker, and last through the command that pins the module. Each stage builds on the one
 * before: the listing's thumbprints become the expected certificates of the command, and the
 * command's effects are then read from the private HOME.
 */
#include <algorithm>

#include "core/worker/listing.hpp"
#include "tests/app/commands/setup/manual_module_fixture.hpp"
#include "tests/fixtures/softhsm/softhsm_token.hpp"
#include "tests/support/run.hpp"

namespace kalvex::commands::setup {
namespace {

const std::filesystem::path kProgram = KALVEX_BIN_DIR "/kalvex-vivu-vevar";

// One token for the probe child, the listing child and the command, which all
// run the program itself against SoftHSM2.
TEST_F(ManualModuleTest, ProbesSoftHsmInAChildAndPinsItsPathAndDigest) {
  auto token = testing::SoftHsmToken::create();
  ASSERT_TRUE(token) << token.error();

  const auto probe = testing::run(kProgram, {"--probe", kSoftHsm.string()});
  ASSERT_TRUE(probe) << probe.error();
  EXPECT_EQ(probe->status.code, 0) << probe->err;
  EXPECT_TRUE(
      probe->out.starts_with("<<KALVEX_MODULE_LOADED>>\nKALVEX_PROBE_RESULT "
                             "{\"token_present\":true,\"certs\":[{"))
      << probe->out;
  // Two newlines mean the marker line and the result line, with nothing the module or program
  // printed around them.
  EXPECT_EQ(std::count(probe->out.begin(), probe->out.end(), '\n'), 2);

  const auto listing = worker::list_certs_via_subprocesses(
      {std::vector<pkcs11::discovery::DetectedModule>{{kSoftHsm, pkcs11::ModuleVendor::Unknown}},
       kProgram, worker::kListChildLimit});
  // Stops here on a wrong count, because the later comparisons index both entries.
  ASSERT_EQ(listing.certificates.size(), 2u);
  for (const auto& cert : listing.certificates) {
    EXPECT_EQ(listing.routes.at(cert.thumbprint),
              (worker::CertRoute{kSoftHsm, cert.slot_id, pkcs11::ModuleVendor::Unknown}));
  }
  const auto result = set_manual_module_path(kSoftHsm, {kProgram, kProbeLimit});
  ASSERT_EQ(result.kind, ManualModuleKind::Ok) << result.message;
  ASSERT_EQ(result.certs.size(), 2u);
  EXPECT_EQ(result.certs[0].thumbprint, listing.certificates[0].thumbprint);
  EXPECT_EQ(result.certs[1].thumbprint, listing.certificates[1].thumbprint);

  const auto sha = *app_dirs::sha256_file(kSoftHsm);
  const auto pinned = config();
  ASSERT_TRUE(pinned);
  // The canonical path is pinned, which can differ from the path handed in when that one runs
  // through a link.
  EXPECT_EQ(pinned->pkcs11_module_path, std::filesystem::canonical(kSoftHsm).string());
  EXPECT_EQ(pinned->pkcs11_module_sha256, sha);
  const std::string audit = audit_text();
  // One newline is one log entry; its cert_thumbprint field carries the module file's digest.
  EXPECT_EQ(std::count(audit.begin(), audit.end(), '\n'), 1) << audit;
  EXPECT_NE(audit.find(R"("action":"manual_pkcs11_module_approved","cert_thumbprint":")" + sha +
                       R"(","success":true,"role_name":"unknown"})"),
            std::string::npos)
      << audit;
}

}  // namespace
}  // namespace kalvex::commands::setup
