// Discovery's memory use, counted by replacing the global allocation
// functions of this test program. Past the budget an allocation fails, so
// a fault ends the test at once instead of taking the machine's memory.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "core/verify/pdf/discover.hpp"

namespace {

std::atomic<std::size_t> allocated{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> budget{SIZE_MAX};

void* counted_allocation(std::size_t size) {
  if (allocated + size > budget) throw std::bad_alloc();
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  const std::size_t now = allocated += malloc_usable_size(block);
  for (std::size_t seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {
  }
  return block;
}

void counted_release(void* block) {
  if (block == nullptr) return;
  allocated -= malloc_usable_size(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
void operator delete(void* block) noexcept { counted_release(block); }
void operator delete[](void* block) noexcept { counted_release(block); }
void operator delete(void* block, std::size_t) noexcept { counted_release(block); }
void operator delete[](void* block, std::size_t) noexcept { counted_release(block); }

namespace kalvex::verify::pdf {
namespace {

// One signature dictionary and `arrays` /ByteRange arrays after it, each
// naming its value and a second range of its own length.
std::string many_ranges_over_one_value(std::size_t arrays) {
  std::string file =
      "%PDF-1.7\n1 0 obj\n<< /Type /Sig /Contents <" + std::string(16384, '0') + "> >>\nendobj\n";
  const std::size_t start = file.find('<', file.find("/Contents"));
  const std::size_t after = file.find('>', start) + 1;
  constexpr std::size_t kArraySize =
      sizeof("/ByteRange [0 0000000000 0000000000 0000000000]\n") - 1;
  const std::size_t total = file.size() + arrays * kArraySize;
  char array[kArraySize + 1];
  for (std::size_t i = 0; i < arrays; ++i) {
    std::snprintf(array, sizeof array, "/ByteRange [0 %010zu %010zu %010zu]\n", start, after,
                  total - after - i);
    file += array;
  }
  return file;
}

TEST(DiscoverSignatures, HoldsSignedBytesAsViewsWhateverNamesTheSameValue) {
  constexpr std::size_t kArrays = 8000;
  constexpr std::size_t kLimit = std::size_t{64} << 20;
  const std::string file = many_ranges_over_one_value(kArrays);
  const std::size_t before = allocated;
  peak = before;
  budget = before + 2 * kLimit;
  PdfSignatures found;
  EXPECT_NO_THROW(found = discover_signatures(as_bytes(file)));
  budget = SIZE_MAX;
  EXPECT_EQ(found.found, kArrays);
  EXPECT_EQ(found.entries.size(), kMaxEntries);
  // The file itself was allocated before counting began.
  EXPECT_LT(peak - before, kLimit) << "for a file of " << file.size() << " bytes";
}

}  // namespace
}  // namespace kalvex::verify::pdf
