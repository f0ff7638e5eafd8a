// Checking one RSA-2048 signer completely: the SignerInfo over its content and
// the chain through one sub-CA to a root among the 45 built-in anchors and 20
// user roots. Compare with `openssl speed rsa2048` (two RSA verifications and
// the parsing here).
#include <benchmark/benchmark.h>

#include <ctime>

#include "base/file.hpp"
#include "core/verify/chain/evaluate.hpp"
#include "core/verify/cms/signer_attributes.hpp"
#include "core/verify/cms/signer_certificate.hpp"
#include "core/verify/cms/signer_verify.hpp"
#include "core/verify/roots/builtin.hpp"
#include "platform/asn1/oids.hpp"
#include "platform/log/log.hpp"
#include "tests/support/fixtures.hpp"

namespace kalvex {
namespace {

struct Material {
  Bytes content;
  Bytes cms;
  std::vector<Bytes> pool;
  std::vector<Bytes> anchors;
};

const Material& material() {
  static const Material m = [] {
    const auto& pki = testing::pki_fixtures();
    const auto dir = testing::temp_dir("verify-bench");
    Material out{Bytes(4096, 0x5A), {}, {}, verify::roots::all_trusted_root_ders()};
    if (!file::write_all(dir / "content", out.content)) std::abort();
    const auto r = testing::run_tool(
        "openssl", {"cms", "-sign", "-binary", "-cades", "-md", "sha256", "-signer",
                    (pki / "signer.pem").string(), "-inkey", (pki / "signer.key").string(), "-in",
                    (dir / "content").string(), "-outform", "DER", "-out", (dir / "cms").string()});
    if (r.code != 0) std::abort();
    out.cms = testing::read_file(dir / "cms");
    out.pool = {testing::read_file(pki / "intermediate.der")};
    // Twenty user roots that are not the signer's, then the signer's root.
    const std::vector<Bytes> builtin = out.anchors;
    for (std::size_t i = 0; i < 20; ++i) out.anchors.push_back(builtin[i]);
    out.anchors.push_back(testing::read_file(pki / "root.der"));
    return out;
  }();
  return m;
}

void FullSignerCheck(benchmark::State& state) {
  const Material& m = material();
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  for (auto _ : state) {
    const auto signed_data = verify::cms::parse_signed_data(m.cms);
    const auto& info = signed_data->signer_infos.front();
    const auto signer = verify::cms::signer_certificate(*signed_data, info);
    const auto check = verify::cms::verify_signer_full(
        *signer, info, verify::cms::expected_message_digest(info, m.content), asn1::oids::kData,
        true);
    const auto chain = verify::chain::evaluate(*signer, m.pool, m.anchors, now);
    if (check.kind != verify::cms::SignerCheckKind::Valid || chain.untrusted) std::abort();
    benchmark::DoNotOptimize(chain);
  }
}
BENCHMARK(FullSignerCheck)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalvex

BENCHMARK_MAIN();
