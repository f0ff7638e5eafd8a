/*
 * Checks the PIN state that a token worker reports. The certificate listing is scripted, while the
 * flags are read through a fake PKCS#11 module, so each test picks a token's state by the module
 * path and an environment variable.
 */
#include <gtest/gtest.h>

#include "app/commands/bulk/small_commands.hpp"
#include "tests/fakes/pkcs11/fake_module.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::commands::bulk {
namespace {

namespace fs = std::filesystem;
using testing::TempDirTest;

// A worker whose listing routes one certificate to `module`; the flags are
// read from that module in this process, as in the application.
worker::TokenWorker worker_routing_to(std::optional<fs::path> module) {
  // Starts from the real operations and replaces only the listing.
  worker::TokenOps ops = worker::TokenOps::real();
  ops.list = [module] {
    worker::CertListing listing;
    listing.answered = true;
    if (module) {
      pkcs11::CertInfo cert;
      cert.thumbprint = "ab";
      listing.certificates.push_back(cert);
      // The route has the same key as the certificate's thumbprint. Without a module both stay
      // empty, and the answered listing then means no token.
      listing.routes["ab"] = {*module, 1, pkcs11::ModuleVendor::Akis};
    }
    return listing;
  };
  return worker::TokenWorker(std::move(ops));
}

// Lists first, because the listing supplies the route by which the flags are read.
std::expected<std::string_view, std::string> status_after_listing(worker::TokenWorker& worker) {
  (void)worker.handle()->list_certs();
  auto gate = pin_status(worker);
  if (!gate) return std::unexpected(gate.error());
  return pin_gate::json_text(*gate);
}

TEST_F(TempDirTest, PinStatusGivesTheGateOfTheTokensFlagsAndOkWithoutAToken) {
  // Both flags are set, and the graver one, the final try, decides the gate.
  testing::EnvOverrides flags{{"FAKE_P11_TOKEN_FLAGS", "count_low,final_try"}};
  worker::TokenWorker with_token = worker_routing_to(testing::fresh_fake_module(dir_));
  EXPECT_EQ(status_after_listing(with_token), "hard_stop_final_try");

  worker::TokenWorker without_token = worker_routing_to(std::nullopt);
  EXPECT_EQ(status_after_listing(without_token), "ok");
}

TEST_F(TempDirTest, PinStatusReportsAnotherTokenErrorInTurkish) {
  // No library exists at this path, so loading fails and the status is an error, not "ok".
  worker::TokenWorker worker = worker_routing_to(dir_ / "missing.so");
  const auto status = status_after_listing(worker);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(),
            "Kart sürücüsü (middleware) yüklenemedi. Sürücü kurulumunu kontrol edin.");
}

}  // namespace
}  // namespace kalvex::commands::bulk
