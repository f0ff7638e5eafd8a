// A time-stamp authority's answer: the response, the token inside it, its
// TSTInfo and the token check, plus the request reader.
#include <cstddef>
#include <cstdint>

#include "core/tsp/timestamp_check.hpp"
#include "core/tsp/tsa.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex::pades;
  const kalvex::ByteView input(data, size);
  (void)tsp::tsq_message_imprint(input);
  (void)tsp::read_tlv(input, 0);
  const auto token = tsp::parse_tsr(input);
  const kalvex::ByteView token_bytes = token ? kalvex::ByteView(*token) : input;
  (void)tsp::tst_info_policy_and_gentime(token_bytes);
  if (auto tst_info = tsp::tst_info_octets(token_bytes)) (void)tsp::parse_tstinfo(*tst_info);
  const std::uint8_t digest[32] = {};
  (void)tsp::check_token(token_bytes, digest);
  return 0;
}
