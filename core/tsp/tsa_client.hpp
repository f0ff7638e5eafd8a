#pragma once

#include "base/bytes.hpp"
#include "core/tsp/tsa.hpp"

namespace kalvex::tsp {

// Where the engine gets RFC 3161 responses from; it never knows which kind it holds.
class TsaClient {
 public:
  virtual ~TsaClient() = default;
  // The DER of a TimeStampReq in, the DER of the TimeStampResp out.
  virtual TsaResult<Bytes> request_timestamp(ByteView request) = 0;
};

}  // namespace kalvex::tsp
