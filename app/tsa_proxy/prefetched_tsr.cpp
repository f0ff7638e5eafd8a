/*
 * Ignores the request, so its digest is not compared with the stored response.
 */
#include "app/tsa_proxy/prefetched_tsr.hpp"

namespace kalvex::tsa_proxy {

tsp::TsaResult<Bytes> PrefetchedTsr::request_timestamp(ByteView) { return tsr_; }

}  // namespace kalvex::tsa_proxy
