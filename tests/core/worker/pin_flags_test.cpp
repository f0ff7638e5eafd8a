#include <gtest/gtest.h>

#include "core/pin_gate/pin_gate.hpp"
#include "core/worker/worker_handle.hpp"
#include "platform/pkcs11/module.hpp"
#include "tests/fakes/pkcs11/fake_module.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::worker {
namespace {

using pin_gate::PinGate;

pkcs11::CertInfo cert(std::string thumbprint, Bytes ckaid = {0x01}) {
  pkcs11::CertInfo c;
  c.thumbprint = std::move(thumbprint);
  c.ckaid = std::move(ckaid);
  return c;
}

// Real token operations, with the listing replaced by a fixed route table so
// a test can point certificates at the modules it prepared.
TokenOps routed(std::vector<std::pair<pkcs11::CertInfo, CertRoute>> routes) {
  TokenOps ops = TokenOps::real();
  ops.list = [routes] {
    CertListing listing;
    listing.answered = true;
    for (const auto& [c, route] : routes) {
      listing.certificates.push_back(c);
      listing.routes.emplace(c.thumbprint, route);
    }
    return listing;
  };
  return ops;
}

PinGate gate_for(const Pkcs11WorkerHandle& handle, const std::string& thumbprint) {
  auto reading = handle.pin_flags(thumbprint);
  EXPECT_TRUE(reading) << pkcs11::display(reading.error());
  return reading ? pin_gate::from_token_flags(reading->flags) : PinGate::Ok;
}

class FakePinFlags : public ::testing::Test {
 protected:
  // Every copy of the fake module has slots 1 to 3, whose tokens report a
  // final try, a locked PIN and nothing.
  void SetUp() override {
    env_.set("FAKE_P11_EMPTY_SLOTS", "1,2,3");
    env_.set("FAKE_P11_SLOT_TOKEN_FLAGS", "1=final_try;2=locked");
  }
  // A copy that the dynamic loader maps afresh, so it starts uninitialised.
  std::filesystem::path fresh_module() { return testing::fresh_fake_module(dir_.path()); }
  testing::TempDir dir_;
  testing::EnvOverrides env_;
};

TEST_F(FakePinFlags, LockoutStatesFollowTheRouteOfTheThumbprint) {
  const auto first = fresh_module();
  const auto second = fresh_module();
  // Initialised already by someone else in this process: the read accepts
  // CKR_CRYPTOKI_ALREADY_INITIALIZED.
  auto already = pkcs11::Module::load(first);
  ASSERT_TRUE(already && already->initialize(0));
  auto handle = Pkcs11WorkerHandle::spawn(
                    routed({{cert("final"), {first, 1, pkcs11::ModuleVendor::Akis}},
                            {cert("locked"), {second, 2, pkcs11::ModuleVendor::Etugra}},
                            {cert("healthy"), {second, 3, pkcs11::ModuleVendor::Unknown}}}))
                    .value();
  ASSERT_TRUE(handle.list_certs());
  // Whatever order the route table keeps, each answer is that of the token
  // behind the certificate asked about; a module stays loaded between reads.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(gate_for(handle, "locked"), PinGate::LockedRefuse);
    EXPECT_EQ(gate_for(handle, "final"), PinGate::HardStopFinalTry);
    EXPECT_EQ(gate_for(handle, "healthy"), PinGate::Ok);
  }
  EXPECT_EQ(handle.pin_flags("locked")->vendor, pkcs11::ModuleVendor::Etugra);
  EXPECT_EQ(handle.pin_flags("final")->vendor, pkcs11::ModuleVendor::Akis);
}

TEST_F(FakePinFlags, ModulesThatCannotBeReadGiveTheirErrors) {
  const auto refuses_init = fresh_module();
  env_.set("FAKE_P11_INIT_ACCEPT", "2");
  env_.set("FAKE_P11_INIT_REFUSE_RV", "0x7");
  auto handle = Pkcs11WorkerHandle::spawn(
                    routed({{cert("missing"), {dir_ / "missing.so", 1, {}}},
                            {cert("no-list"), {testing::no_function_list_module_path(), 1, {}}},
                            {cert("refuses"), {refuses_init, 1, {}}},
                            {cert("bad-slot"), {fresh_module(), 9, {}}}}))
                    .value();
  ASSERT_TRUE(handle.list_certs());
  const auto text = [&](const std::string& thumbprint) {
    return pkcs11::display(handle.pin_flags(thumbprint).error());
  };
  EXPECT_TRUE(text("missing").starts_with("module load failed: " + (dir_ / "missing.so").string()));
  EXPECT_TRUE(text("no-list").starts_with("module load failed: "));
  EXPECT_EQ(text("refuses"), "DER parse error: C_Initialize rv=0x00000007");
  env_.unset("FAKE_P11_INIT_ACCEPT");
  EXPECT_EQ(text("bad-slot"), "DER parse error: C_GetTokenInfo rv=0x000000e0");
  EXPECT_EQ(text("unknown"), "no token present in any slot");
}

}  // namespace
}  // namespace kalvex::worker
