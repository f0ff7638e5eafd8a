/*
 * Exercises the PKCS#11 binding against a fake module that is configured through environment
 * variables. The fixture prepares the token contents, and a test then loads the module,
 * initializes it, opens a session on a slot and works through that session. Variables a test adds
 * are set before `load()`. The remaining tests need no fixture and cover load failures and the
 * naming of return values.
 */
#include "platform/pkcs11/module.hpp"

#include <gtest/gtest.h>

#include "base/file.hpp"
#include "tests/fakes/pkcs11/fake_module.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::pkcs11 {
namespace {

using testing::fresh_fake_module;
using testing::EnvOverrides;
using testing::TempDir;

// Supplies a fake token with two slots: slot 7 holds a certificate with a value and an id, slot 8
// one with neither. The tests hard-code these slot numbers and the id.
class FakeModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(file::write_all(dir_ / "cert.der", as_bytes("not really DER")));
    // Entries are separated by semicolons and give slot, value file and hex id. "7:<path>:a1b2"
    // yields the id bytes 0xa1 0xb2, while "8:-" leaves value and id out.
    env_.set("FAKE_P11_CERTS", "7:" + (dir_ / "cert.der").string() + ":a1b2;8:-");
  }

  Module load() {
    auto module = Module::load(fresh_fake_module(dir_.path()));
    EXPECT_TRUE(module) << display(module.error());
    return std::move(*module);
  }

  TempDir dir_;
  EnvOverrides env_;
};

TEST_F(FakeModuleTest, ListsSlotsObjectsAndAttributes) {
  const Module module = load();
  ASSERT_TRUE(module.initialize(kCkfOsLockingOk));
  const auto slots = module.slot_list(true);
  ASSERT_TRUE(slots);
  EXPECT_EQ(*slots, (std::vector<Ulong>{7, 8}));

  auto session = module.open_session(7, kCkfSerialSession);
  ASSERT_TRUE(session);
  const Attribute certificates[] = {Attribute::of_ulong(kCkaClass, kCkoCertificate)};
  const auto found = session->find_objects(certificates, 1);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 1u);
  // Results come back in the order asked for. A certificate has no modulus, so the third shows
  // that a missing attribute gives an empty entry without failing the whole call.
  const Ulong types[] = {kCkaValue, kCkaId, kCkaModulus};
  const auto values = session->attributes(found->front(), types);
  ASSERT_TRUE(values);
  EXPECT_EQ((*values)[0], to_bytes("not really DER"));
  EXPECT_EQ((*values)[1], (Bytes{0xa1, 0xb2}));
  EXPECT_FALSE((*values)[2]);

  auto other = module.open_session(8, kCkfSerialSession);
  ASSERT_TRUE(other);
  const auto bare = other->find_objects(certificates);
  ASSERT_TRUE(bare);
  ASSERT_EQ(bare->size(), 1u);
  const auto missing = other->attributes(bare->front(), types);
  ASSERT_TRUE(missing);
  EXPECT_FALSE((*missing)[0]);
  EXPECT_FALSE((*missing)[1]);
}

// The first call goes through `initialize_null` and the second through `initialize`, yet the
// module's refusal still surfaces. The raw return value stays in `rv`, so callers can tell this
// case apart without parsing the message.
TEST_F(FakeModuleTest, SecondInitializeReportsAlreadyInitialized) {
  const Module module = load();
  ASSERT_TRUE(module.initialize_null());
  const auto again = module.initialize(0);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, BindingErrorKind::Call);
  EXPECT_EQ(again.error().rv, kCkrCryptokiAlreadyInitialized);
  EXPECT_EQ(display(again.error()),
            "C_Initialize failed: CKR_CRYPTOKI_ALREADY_INITIALIZED (0x00000191)");
}

TEST_F(FakeModuleTest, LoginGuardsPrivateKeysAndSigning) {
  env_.set("FAKE_P11_TOKEN_FLAGS", "final_try");
  const Module module = load();
  ASSERT_TRUE(module.initialize(0));
  const auto info = module.token_info(7);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->label, "fake token");
  EXPECT_TRUE(info->flags & kCkfUserPinFinalTry);
  EXPECT_FALSE(info->flags & kCkfUserPinLocked);

  auto session = module.open_session(7, kCkfSerialSession);
  ASSERT_TRUE(session);
  const Bytes id{0xa1, 0xb2};
  // Both attributes have to match. The id is the one given to slot 7's certificate in `SetUp`,
  // which is how a key is paired with its certificate.
  const Attribute keys[] = {Attribute::of_ulong(kCkaClass, kCkoPrivateKey),
                            Attribute::of_bytes(kCkaId, id)};
  // Before login the search succeeds and finds nothing; it is not an error, so an empty result may
  // simply mean that nobody has logged in.
  EXPECT_EQ(session->find_objects(keys)->size(), 0u);

  // A wrong PIN leaves the session usable: the next login on the same session succeeds.
  const auto wrong = session->login(kCkuUser, as_bytes("0000"));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().rv, kCkrPinIncorrect);
  ASSERT_TRUE(session->login(kCkuUser, as_bytes("1234")));
  const auto key = session->find_objects(keys);
  ASSERT_TRUE(key);
  ASSERT_EQ(key->size(), 1u);
  const auto signature = session->sign(key->front(), kCkmRsaPkcs, {}, as_bytes("hash"));
  ASSERT_TRUE(signature);
  // The fake puts a prefix before its input, so this shows that the data reached the module
  // unchanged.
  EXPECT_EQ(*signature, to_bytes("FAKESIG:hash"));
}

// Two stages fail differently: a file that cannot be opened gives `LibraryLoad` with the loader's
// text, while one that opens but lacks the entry point gives `SymbolMissing` and names the
// function.
TEST(ModuleLoad, ReportsLoaderAndSymbolFailures) {
  const auto missing = Module::load("/nonexistent/libnothing.so");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, BindingErrorKind::LibraryLoad);
  EXPECT_TRUE(display(missing.error()).starts_with("dlopen: ")) << display(missing.error());

  const auto no_list = Module::load(testing::no_function_list_module_path());
  ASSERT_FALSE(no_list);
  EXPECT_EQ(no_list.error().kind, BindingErrorKind::SymbolMissing);
  EXPECT_EQ(no_list.error().function, "C_GetFunctionList");
}

// A value without a known name still yields something printable, its hex digits after the usual
// prefix.
TEST(RvName, NamesKnownValuesAndHexForOthers) {
  EXPECT_EQ(rv_name(kCkrPinLocked), "CKR_PIN_LOCKED");
  EXPECT_EQ(rv_name(0x80000001), "CKR_0x80000001");
}

}  // namespace
}  // namespace kalvex::pkcs11
