/*
 * Forwards the engine's ready request unchanged and, on a refusal, keeps just its code for the
 * transport error, dropping the sentence meant for the user.
 */
#include "app/tsa_direct/archive_direct.hpp"

namespace kalvex::tsa_direct {

tsp::TsaResult<Bytes> DirectArchiveTsa::request_timestamp(ByteView request) {
  auto tsr = exchange_tsq(url_, Bytes(request.begin(), request.end()), credential_, settings_);
  if (tsr) return std::move(*tsr);
  std::string text = "archive ";
  text.append(tsr.error().code);
  return std::unexpected(tsp::TsaError::transport(std::move(text)));
}

}  // namespace kalvex::tsa_direct
