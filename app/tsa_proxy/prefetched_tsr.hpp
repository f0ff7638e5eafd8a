#pragma once

#include "base/bytes.hpp"
#include "core/tsp/tsa_client.hpp"

namespace kalvex::tsa_proxy {

// A time-stamp response fetched and checked before the engine runs; handed to
// the engine as its authority, it answers every request with a copy.
class PrefetchedTsr : public tsp::TsaClient {
 public:
  explicit PrefetchedTsr(Bytes tsr) : tsr_(std::move(tsr)) {}
  tsp::TsaResult<Bytes> request_timestamp(ByteView request) override;

 private:
  Bytes tsr_;
};

}  // namespace kalvex::tsa_proxy
