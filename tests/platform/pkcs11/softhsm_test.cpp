/*
 * Runs the PKCS#11 binding against SoftHSM, using a token made by the test fixture. The steps
 * build on one another: load and initialize the module, find the slot by its token label, read the
 * certificates, log in, then find the private key and sign with it. The certificates are read
 * before the login, the key after it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "base/file.hpp"
#include "platform/pkcs11/module.hpp"
#include "tests/fixtures/softhsm/softhsm_token.hpp"

namespace kalvex::pkcs11 {
namespace {

// The binding against a real module: the fixture's token holds two key pairs
// and two certificates, the EC one without CKA_ID, and signs after login.
TEST(SoftHsmBinding, FindsFixtureObjectsAndSignsAfterLogin) {
  auto token = testing::SoftHsmToken::create();
  ASSERT_TRUE(token) << token.error();
  auto module = Module::load((*token)->module());
  ASSERT_TRUE(module) << display(module.error());
  ASSERT_TRUE(module->initialize(kCkfOsLockingOk));
  const auto slots = module->slot_list(true);
  ASSERT_TRUE(slots);
  // SoftHSM also offers a free slot with an uninitialised token.
  const auto slot = std::ranges::find_if(
      *slots, [&](Ulong s) { return module->token_info(s)->label == (*token)->label(); });
  // `slot` is an iterator into `*slots` and is dereferenced next, so a missing token has to stop
  // the test here.
  ASSERT_NE(slot, slots->end());

  auto session = module->open_session(*slot, kCkfSerialSession);
  ASSERT_TRUE(session);
  const Attribute certificates[] = {Attribute::of_ulong(kCkaClass, kCkoCertificate)};
  const auto found = session->find_objects(certificates);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 2u);
  std::vector<Bytes> ids;
  std::vector<Bytes> values;
  // An absent attribute is stored as empty bytes, so the certificate without an id still adds an
  // element to `ids` and is matched by `Bytes{}` below.
  for (Ulong handle : *found) {
    const Ulong types[] = {kCkaValue, kCkaId};
    auto read = session->attributes(handle, types);
    ASSERT_TRUE(read);
    values.push_back((*read)[0].value_or(Bytes{}));
    ids.push_back((*read)[1].value_or(Bytes{}));
  }
  const Bytes signer = *file::read_all((*token)->signer_cert());
  const Bytes signer_ec = *file::read_all((*token)->signer_ec_cert());
  // Compared without regard to order, since a search promises none.
  EXPECT_THAT(values, ::testing::UnorderedElementsAre(signer, signer_ec));
  EXPECT_THAT(ids, ::testing::UnorderedElementsAre(Bytes{0x01}, Bytes{}));

  ASSERT_TRUE(session->login(kCkuUser, as_bytes((*token)->pin())));
  // The id 0x01 belongs to the one certificate that has an id, and it selects that certificate's
  // key.
  const Bytes id{0x01};
  const Attribute key_search[] = {Attribute::of_ulong(kCkaClass, kCkoPrivateKey),
                                  Attribute::of_bytes(kCkaId, id)};
  const auto key = session->find_objects(key_search);
  ASSERT_TRUE(key);
  ASSERT_EQ(key->size(), 1u);
  // This mechanism hashes inside the token, so the data goes in as it is. An RSA signature is as
  // long as the modulus: 256 bytes for a 2048-bit key.
  const auto signature = session->sign(key->front(), kCkmSha256RsaPkcs, {}, as_bytes("data"));
  ASSERT_TRUE(signature) << display(signature.error());
  EXPECT_EQ(signature->size(), 256u);
}

}  // namespace
}  // namespace kalvex::pkcs11
