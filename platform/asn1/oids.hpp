/*
 * Holds object identifiers as dotted-decimal text, the form oid_is compares against. That
 * comparison is exact, so an entry with a space, a leading zero or a missing arc would match
 * nothing.
 */
#pragma once

#include <string_view>

// Object identifiers the engine writes and the verifier looks for.
namespace kalvex::asn1::oids {

// CMS content types, signed attributes and the algorithms named beside them. kData and kSignedData
// differ in the last arc alone.
inline constexpr std::string_view kData = "1.2.840.113549.1.7.1";
inline constexpr std::string_view kSignedData = "1.2.840.113549.1.7.2";
inline constexpr std::string_view kSha256 = "2.16.840.1.101.3.4.2.1";
inline constexpr std::string_view kSha256WithRsa = "1.2.840.113549.1.1.11";
inline constexpr std::string_view kContentType = "1.2.840.113549.1.9.3";
inline constexpr std::string_view kMessageDigest = "1.2.840.113549.1.9.4";
inline constexpr std::string_view kCmsAlgorithmProtection = "1.2.840.113549.1.9.52";
// The first form of this attribute is tied to SHA-1 certificate hashes; the V2 form can name
// another hash.
inline constexpr std::string_view kSigningCertificate = "1.2.840.113549.1.9.16.2.12";
inline constexpr std::string_view kSigningCertificateV2 = "1.2.840.113549.1.9.16.2.47";
inline constexpr std::string_view kTstInfo = "1.2.840.113549.1.9.16.1.4";

inline constexpr std::string_view kSha1 = "1.3.14.3.2.26";
inline constexpr std::string_view kSha384 = "2.16.840.1.101.3.4.2.2";
inline constexpr std::string_view kSha512 = "2.16.840.1.101.3.4.2.3";
// Names a plain RSA key or operation without a hash, unlike the WithRsa identifiers, which fix
// both.
inline constexpr std::string_view kRsaEncryption = "1.2.840.113549.1.1.1";
inline constexpr std::string_view kSha384WithRsa = "1.2.840.113549.1.1.12";
inline constexpr std::string_view kSha512WithRsa = "1.2.840.113549.1.1.13";
// The hash, mask function and salt length are not part of this identifier; they travel in the
// algorithm parameters.
inline constexpr std::string_view kRsaPss = "1.2.840.113549.1.1.10";
inline constexpr std::string_view kMgf1 = "1.2.840.113549.1.1.8";
// Says only that a key is elliptic-curve; the curve is named separately, by identifiers such as
// kP256.
inline constexpr std::string_view kEcPublicKey = "1.2.840.10045.2.1";
inline constexpr std::string_view kEcdsaWithSha256 = "1.2.840.10045.4.3.2";
inline constexpr std::string_view kEcdsaWithSha384 = "1.2.840.10045.4.3.3";
inline constexpr std::string_view kEcdsaWithSha512 = "1.2.840.10045.4.3.4";
inline constexpr std::string_view kP256 = "1.2.840.10045.3.1.7";
inline constexpr std::string_view kP384 = "1.3.132.0.34";
inline constexpr std::string_view kP521 = "1.3.132.0.35";

// A subject name attribute, followed by certificate extensions under the 2.5.29 arc.
inline constexpr std::string_view kCommonName = "2.5.4.3";
inline constexpr std::string_view kSubjectKeyIdentifier = "2.5.29.14";
inline constexpr std::string_view kKeyUsage = "2.5.29.15";
inline constexpr std::string_view kBasicConstraints = "2.5.29.19";
inline constexpr std::string_view kExtendedKeyUsage = "2.5.29.37";

}  // namespace kalvex::asn1::oids
