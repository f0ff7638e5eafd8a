// The PDF reader adapter: parse, then everything a caller asks of a document.
#include <cstddef>
#include <cstdint>

#include "platform/pdf/document.hpp"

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
    (void)document->object(pdf::Ref{number, 0});
  }
  return 0;
}
