#pragma once

#include <optional>
#include <vector>

#include "platform/asn1/certificate.hpp"

namespace kalvex::asn1 {

// A DistributionPointName (RFC 5280), as views of the stored elements.
struct DistributionPointName {
  std::vector<Element> full_name;   // fullName: each GeneralName
  std::optional<Element> relative;  // nameRelativeToCRLIssuer
};

// The DistributionPointName inside the explicit [0] of a DistributionPoint or
// an IssuingDistributionPoint (`wrapper` is that [0] element).
std::optional<DistributionPointName> read_distribution_point_name(const Element& wrapper);

// The named points of the certificate's cRLDistributionPoints, in order;
// reading stops at the first point that does not read. Empty when absent.
std::vector<DistributionPointName> crl_distribution_points(const CertificateFields& cert);

}  // namespace kalvex::asn1
