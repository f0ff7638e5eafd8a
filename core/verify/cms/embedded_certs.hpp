#pragma once

#include <vector>

#include "core/verify/cms/certificate.hpp"
#include "core/verify/cms/signed_data.hpp"

namespace kalvex::verify::cms {

// The plain X.509 certificates of the SignedData's certificates field, in
// stored order, each with its DER exactly as stored. Other certificate
// choices are left out; no certificates field gives an empty list.
std::vector<Certificate> embedded_certs(const SignedData& signed_data);

}  // namespace kalvex::verify::cms
