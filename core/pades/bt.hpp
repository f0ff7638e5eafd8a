#pragma once

#include "base/bytes.hpp"
#include "core/pades/error.hpp"

namespace kalvex::pades::bt {

// The container with `token` added to its first SignerInfo as the
// id-aa-signatureTimeStampToken unsigned attribute; everything else of the
// SignerInfo stays byte for byte.
Result<Bytes> embed_signature_timestamp(ByteView container, ByteView token);

}  // namespace kalvex::pades::bt
