// Finding the signatures of a file and judging what follows each: a crafted
// 1.1 MB file with 3,000 /ByteRange arrays over one value, and a 50 MB file
// signed by the engine at B-B. Run under /usr/bin/time -v for peak memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/file.hpp"
#include "core/verify/pdf/discover.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pdf_builder.hpp"

namespace kalvex {
namespace {

// One signature dictionary with a 1 MB value (a CMS-shaped element, then
// zeros) and `arrays` /ByteRange arrays after it, each naming the value and
// ending its second range at an end-of-file marker of its own: every array
// is a well-formed signature of its own revision.
std::string many_ranges_over_one_value(std::size_t arrays) {
  std::string file = "%PDF-1.7\n1 0 obj\n<< /Type /Sig /Contents <3003020105" +
                     std::string((1 << 20) - 10, '0') + "> >>\nendobj\n";
  const std::size_t start = file.find('<', file.find("/Contents"));
  const std::size_t after = file.find('>', start) + 1;
  char array[64];
  for (std::size_t i = 0; i < arrays; ++i) {
    constexpr std::size_t kLine =
        sizeof("/ByteRange [0 0000000000 0000000000 0000000000]\n%%EOF\n") - 1;
    const std::size_t end = file.size() + kLine;
    std::snprintf(array, sizeof array, "/ByteRange [0 %010zu %010zu %010zu]\n%%%%EOF\n", start,
                  after, end - after);
    file += array;
  }
  return file;
}

// A one-page PDF whose content stream holds 50 MB, signed by pades-sign.
const Bytes& large_signed_file() {
  static const Bytes signed_pdf = [] {
    const std::string content(50u << 20, ' ');
    const std::string pdf = testing::build_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
             "\nendstream"});
    const auto dir = testing::temp_dir("verify-pdf-bench");
    if (!file::write_all(dir / "in.pdf", as_bytes(pdf))) std::abort();
    const auto& pki = testing::pki_fixtures();
    const auto r = testing::run_program(
        std::filesystem::path(KALVEX_BIN_DIR) / "pades-sign",
        {"--in", (dir / "in.pdf").string(), "--out", (dir / "out.pdf").string(), "--key",
         (pki / "signer.key").string(), "--cert", (pki / "signer.pem").string()});
    if (r.code != 0) std::abort();
    return testing::read_file(dir / "out.pdf");
  }();
  return signed_pdf;
}

void BM_ManyRangesOverOneValue(benchmark::State& state) {
  const std::string file = many_ranges_over_one_value(3000);
  std::size_t readable = 0;
  for (auto _ : state) {
    const auto found = verify::pdf::discover_signatures(as_bytes(file));
    readable = verify::pdf::readable_instances(found.entries).size();
    benchmark::DoNotOptimize(found.found);
  }
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["readable_kept"] = static_cast<double>(readable);
}
BENCHMARK(BM_ManyRangesOverOneValue)->Unit(benchmark::kMillisecond);

void BM_LargeSignedFile(benchmark::State& state) {
  const Bytes& pdf = large_signed_file();
  for (auto _ : state) {
    benchmark::DoNotOptimize(verify::pdf::discover_signatures(pdf).found);
  }
  state.counters["file_bytes"] = static_cast<double>(pdf.size());
}
BENCHMARK(BM_LargeSignedFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalvex

BENCHMARK_MAIN();
