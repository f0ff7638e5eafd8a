#pragma once

#include <vector>

#include "base/bytes.hpp"

namespace kalvex::verify::dss {

// The document security store's lists, in the order of their /DSS arrays.
struct DssMaterial {
  std::vector<Bytes> certs;
  std::vector<Bytes> crls;
  std::vector<Bytes> ocsps;
};

// Whether the store holds a certificate, a CRL or an OCSP response (or a bare
// BasicOCSPResponse), each entry cut to the DER element it begins with.
bool has_usable_item(const DssMaterial& dss);

}  // namespace kalvex::verify::dss
