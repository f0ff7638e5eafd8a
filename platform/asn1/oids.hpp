#pragma once

#include <string_view>

// Object identifiers the engine writes and the verifier looks for.
namespace kalvex::asn1::oids {

inline constexpr std::string_view kData = "1.2.840.113549.1.7.1";
inline constexpr std::string_view kSignedData = "1.2.840.113549.1.7.2";
inline constexpr std::string_view kSha256 = "2.16.840.1.101.3.4.2.1";
inline constexpr std::string_view kSha256WithRsa = "1.2.840.113549.1.1.11";
inline constexpr std::string_view kContentType = "1.2.840.113549.1.9.3";
inline constexpr std::string_view kMessageDigest = "1.2.840.113549.1.9.4";
inline constexpr std::string_view kCmsAlgorithmProtection = "1.2.840.113549.1.9.52";
inline constexpr std::string_view kSigningCertificateV2 = "1.2.840.113549.1.9.16.2.47";
inline constexpr std::string_view kTstInfo = "1.2.840.113549.1.9.16.1.4";

}  // namespace kalvex::asn1::oids
