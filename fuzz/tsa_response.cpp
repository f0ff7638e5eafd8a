// A time-stamp authority's answer: the response, the token inside it, its
// TSTInfo and the token check, plus the request reader.
#include <cstddef>
#include <cstdint>

#include "core/tsp/timestamp_check.hpp"
#include "core/tsp/tsa.hpp"
#include "core/verify/timestamp/tst_info.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex;
  const ByteView input(data, size);
  (void)tsp::tsq_message_imprint(input);
  (void)tsp::read_tlv(input, 0);
  const auto token = tsp::parse_tsr(input);
  const ByteView token_bytes = token ? ByteView(*token) : input;
  (void)verify::timestamp::tst_info_policy_and_gentime(token_bytes);
  (void)verify::timestamp::parse_tstinfo(input);
  const std::uint8_t digest[32] = {};
  (void)tsp::check_token(token_bytes, digest);
  return 0;
}
