// Preparing a signature revision of a 50 MB PDF, against reading and hashing
// the same file once. Run with --benchmark_filter to measure one of them, e.g.
// under /usr/bin/time -v for the peak memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "base/file.hpp"
#include "core/pades/tbs.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/fixtures.hpp"

namespace kalvex {
namespace {

constexpr std::size_t kPayload = 50u << 20;

// One page whose content stream carries 50 MB of incompressible bytes,
// written in pieces so that making it does not weigh on the peak memory.
const std::filesystem::path& large_pdf() {
  static const std::filesystem::path path = [] {
    const auto out = testing::temp_dir("kalvex-bench") / "large.pdf";
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) std::abort();
    std::string head = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    auto object = [&](const std::string& body) {
      offsets.push_back(head.size());
      head += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<</Type/Catalog/Pages 2 0 R>>");
    object("<</Type/Pages/Kids[3 0 R]/Count 1>>");
    object("<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<<>>/Contents 4 0 R>>");
    offsets.push_back(head.size());
    head += "4 0 obj\n<</Length " + std::to_string(kPayload) + ">>\nstream\n";
    std::fwrite(head.data(), 1, head.size(), f);
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> chunk(1 << 16);
    for (std::size_t written = 0; written < kPayload; written += chunk.size() * 8) {
      for (auto& word : chunk) word = random();
      std::fwrite(chunk.data(), 8, chunk.size(), f);
    }
    std::string tail = "\nendstream\nendobj\n";
    const std::size_t xref_at = head.size() + kPayload + tail.size();
    tail += "xref\n0 5\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
      char row[32];
      std::snprintf(row, sizeof(row), "%010zu 00000 n \n", offset);
      tail += row;
    }
    tail += "trailer\n<</Size 5/Root 1 0 R>>\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
    std::fwrite(tail.data(), 1, tail.size(), f);
    if (std::fclose(f) != 0) std::abort();
    return out;
  }();
  return path;
}

void BM_ReadAndHashFile(benchmark::State& state) {
  const auto& path = large_pdf();
  for (auto _ : state) {
    const Bytes bytes = file::read_all(path).value();
    benchmark::DoNotOptimize(crypto::sha256(bytes));
  }
  state.SetBytesProcessed(state.iterations() * kPayload);
}

void BM_ReadAndPrepareTbs(benchmark::State& state) {
  const auto& path = large_pdf();
  const Bytes cert = testing::read_file(testing::pki_fixtures() / "signer.der");
  const pades::SigningTime now{time::system_now(), time::kTurkeyOffset};
  for (auto _ : state) {
    const Bytes bytes = file::read_all(path).value();
    auto tbs = pades::prepare_tbs(bytes, pades::PlacementInput{}, nullptr, cert, {}, now, false);
    if (!tbs) state.SkipWithError(pades::display(tbs.error()).c_str());
    benchmark::DoNotOptimize(tbs);
  }
  state.SetBytesProcessed(state.iterations() * kPayload);
}

BENCHMARK(BM_ReadAndHashFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndPrepareTbs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalvex

BENCHMARK_MAIN();
