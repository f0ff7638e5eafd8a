#pragma once

#include <optional>

#include "base/bytes.hpp"

namespace kalvex::verify::roots {

// Certificate or CRL bytes given as DER or PEM, as DER. Input of at least 10
// bytes that begins "-----BEGIN", or that holds "-----BEGIN " anywhere, is
// PEM: it must be valid UTF-8, and the lines after the first line beginning
// "-----BEGIN" up to the first line beginning "-----END", trimmed, are decoded
// as strict standard Base64 (none when that fails). So only the first block
// counts and text before it is ignored. Anything else is returned unchanged.
// The result is not checked to be a certificate.
std::optional<Bytes> normalize_to_der(ByteView input);

}  // namespace kalvex::verify::roots
