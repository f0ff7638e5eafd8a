#include "app/tsa_proxy/prefetched_tsr.hpp"

namespace kalvex::tsa_proxy {

pades::tsa::TsaResult<Bytes> PrefetchedTsr::request_timestamp(ByteView) { return tsr_; }

}  // namespace kalvex::tsa_proxy
