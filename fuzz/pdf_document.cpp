// The PDF reader adapter: parse, then everything a caller asks of a
// document, stream data decoded under a cap included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/pdf/document.hpp"

// Small enough that a stream inflating without bound is cut off long before
// the fuzzer's memory limit.
constexpr std::size_t kMaxStreamSize = std::size_t{1} << 20;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex;
  const auto document = pdf::Document::parse(ByteView(data, size));
  if (!document) return 0;
  (void)document->is_encrypted();
  const std::uint32_t highest = document->highest_object_number();
  for (const auto& entry : document->trailer().entries()) (void)document->resolve(entry.value);
  if (auto pages = document->pages()) {
    for (const pdf::Ref& page : *pages) (void)document->object(page);
  }
  for (std::uint32_t number = 1; number <= highest && number <= 64; ++number) {
    const pdf::Ref ref{number, 0};
    const auto object = document->object(ref);
    if (!object || !object->get<pdf::Stream>()) continue;
    const auto stream = document->stream_data(ref, kMaxStreamSize);
    if (stream && stream->size() > kMaxStreamSize) std::abort();
  }
  return 0;
}
