#pragma once

#include <vector>

#include "base/bytes.hpp"
#include "core/verify/dss/dss_material.hpp"
#include "core/verify/pdf/signature_instance.hpp"

namespace kalvex::verify::pdf {

// Sets the coverage of every instance of the file `pdf`, whose store is `dss`.
void assign_coverage(std::vector<SignatureInstance>& instances, ByteView pdf,
                     const dss::DssMaterial& dss);

}  // namespace kalvex::verify::pdf
