#pragma once

#include <string>

#include "base/bytes.hpp"
#include "core/verify/cms/certificate.hpp"
#include "core/verify/report/report.hpp"

namespace kalvex::verify {

// The serial number's content octets as lower-case hex (leading zero bytes
// kept) with all but the first two and last two digits masked; four digits
// or fewer are masked whole.
std::string masked_serial(ByteView serial_content);

// QUALIFIED_CANDIDATE when the certificate has a qcStatements extension,
// whatever it holds.
SignatureClass detect_class(const cms::Certificate& cert);

}  // namespace kalvex::verify
