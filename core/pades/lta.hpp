#pragma once

#include <vector>

#include "base/bytes.hpp"
#include "core/pades/error.hpp"
#include "core/revocation/fetcher.hpp"
#include "core/tsp/tsa_client.hpp"

namespace kalvex::pades::lta {

// Raises a B-T file to B-LT (a document security store with the revocation
// material of the signer's chain and of the document's timestamp
// certificates) and, with an archive client, to B-LTA (a document timestamp
// over the whole file). Either the finished file or an error: a failed
// document timestamp discards the store revision too.
Result<Bytes> finalize_ltv_from_signed(ByteView signed_pdf, const std::vector<Bytes>& signer_chain,
                                       revocation::RevocationFetcher& fetcher,
                                       tsp::TsaClient* archive_client);

}  // namespace kalvex::pades::lta
