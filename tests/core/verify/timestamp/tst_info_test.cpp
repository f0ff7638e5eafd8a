/*
 * Builds timestamp tokens from DER pieces and reads them back, to pin down two things: under which
 * content type the embedded structure is found, and which departures from strict DER make it
 * unreadable. One helper makes the inner structure and another wraps it in signed data, so a test
 * can vary either layer by itself.
 */
#include "core/verify/timestamp/tst_info.hpp"

#include <gtest/gtest.h>

#include "base/hex.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::verify::timestamp {
namespace {

// Dereferences the decoder's result unchecked, so the argument must be valid hex.
Bytes h(std::string_view text) { return *hex::decode(text); }

// A token shaped like a timestamp: ContentInfo, SignedData, encapContentInfo
// of the given type around `tst_info`, no signers.
Bytes token_with(std::string_view econtent_type, const Bytes& tst_info) {
  const Bytes sha256 = asn1::sequence({*asn1::oid(asn1::oids::kSha256), asn1::null_value()});
  const Bytes encap = asn1::sequence(
      {*asn1::oid(econtent_type), asn1::tlv(asn1::tag::context(0), asn1::octet_string(tst_info))});
  // The last field is an empty SET, where the signer entries would stand.
  const Bytes signed_data = asn1::sequence(
      {asn1::small_integer(3), *asn1::set_of({sha256}), encap, asn1::tlv(asn1::tag::kSet, {})});
  return asn1::sequence(
      {*asn1::oid(asn1::oids::kSignedData), asn1::tlv(asn1::tag::context(0), signed_data)});
}

// version 1, policy 1.2.3, a SHA-256 imprint of 32 bytes 0xAB, serial 7,
// genTime with a fraction, then `rest` (hex) as the optional fields.
Bytes tst_info(std::string_view rest = "") {
  const Bytes sha256 = asn1::sequence({*asn1::oid(asn1::oids::kSha256), asn1::null_value()});
  const Bytes imprint = asn1::sequence({sha256, asn1::octet_string(Bytes(32, 0xAB))});
  return asn1::sequence(
      {asn1::small_integer(1), *asn1::oid("1.2.3"), imprint, asn1::small_integer(7),
       asn1::tlv(asn1::tag::kGeneralizedTime, as_bytes("20261219101500.125Z")), h(rest)});
}

TEST(TstInfo, FoundOnlyUnderTheTstInfoContentTypeWithTimeKeptAsStored) {
  const Bytes info = tst_info("0101ff");  // ordering TRUE
  const Bytes token = token_with(asn1::oids::kTstInfo, info);
  EXPECT_EQ(tst_info_octets(token), info);
  const auto facts = tst_info_policy_and_gentime(token);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->policy, "1.2.3");
  EXPECT_EQ(facts->gen_time, "20261219101500.125Z");
  EXPECT_EQ(facts->hash_algorithm, asn1::oids::kSha256);
  EXPECT_EQ(facts->hashed_message, Bytes(32, 0xAB));

  // The same octets under another content type must be missed: the type decides, not the shape of
  // the content.
  EXPECT_FALSE(tst_info_octets(token_with(asn1::oids::kData, info)));
}

TEST(TstInfo, RefusesWhatIsNotStrictDer) {
  struct Case {
    std::string_view what;
    Bytes der;
  };
  // The 82 content bytes fit the short length form, 30 52. The insert makes it 30 81 52, which BER
  // allows and DER does not.
  Bytes long_form_length = tst_info();
  long_form_length.insert(long_form_length.begin() + 1, 0x81);  // 30 81 xx: longer than needed
  const Case cases[] = {
      {"version and serial only", h("3006020101020101")},
      {"version not an INTEGER", h("300904010106022a033000")},
      {"length longer than needed", long_form_length},
      {"bytes behind the TSTInfo",
       [] {
         Bytes b = tst_info();
         b.push_back(0);
         return b;
       }()},
      {"an optional field that is not DER", tst_info("0480")},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_tstinfo(c.der)) << c.what;
  // The unaltered structure parses, so the refusals of its altered copies come from the
  // alteration.
  EXPECT_TRUE(parse_tstinfo(tst_info()));
}

}  // namespace
}  // namespace kalvex::verify::timestamp
