// The whole verification of one file as the verify commands run it: format
// detection, then every branch to the report and its JSON. The seeds are
// signed by the test PKI whose root the target trusts beside the built-in
// anchors, so that chains reach an anchor and revocation is judged; a
// detached signature gets the seeds' signed content as its original.
#include "core/verify/entry/verify_file.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/file.hpp"
#include "base/time.hpp"
#include "core/verify/report/report_json.hpp"
#include "core/verify/roots/builtin.hpp"

namespace {

using namespace kalvex;

std::vector<Bytes> anchors_with_seed_root() {
  std::vector<Bytes> anchors = verify::roots::all_trusted_root_ders();
  auto root = file::read_all(KALVEX_FUZZ_SEED_ROOT);
  if (!root) std::abort();  // the seeds would verify against nothing
  anchors.push_back(std::move(*root));
  return anchors;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<Bytes> anchors = anchors_with_seed_root();
  static const Bytes seed_content = to_bytes("fuzz seed\n");
  // The seeds' certificates are valid from when the corpus was made for a
  // year: the time of the run keeps them inside their validity.
  static const std::int64_t at = time::unix_seconds(time::system_now());
  const ByteView file(data, size);
  const std::optional<ByteView> original =
      verify::needs_original_file(file) ? std::optional<ByteView>(seed_content) : std::nullopt;
  const verify::VerifyReport report = verify::verify_file_with(file, original, anchors, at);
  if (report.signature_count() != report.signatures.size()) std::abort();
  (void)verify::report_json(report).dump();
  return 0;
}
