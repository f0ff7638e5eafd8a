/*
 * Parses a CMS structure, settles which bytes it signs and has each SignerInfo evaluated against
 * them. Input that does not parse or has no signers gives a single failure entry, and a detached
 * signature without its original gives one Indeterminate entry. Otherwise the report holds one
 * entry per SignerInfo, in their order.
 */
#include "core/verify/cades/verify_cms.hpp"

#include <memory>

#include "core/verify/cms/signed_data.hpp"
#include "core/verify/evaluation/evaluate_signature.hpp"
#include "platform/asn1/der.hpp"

namespace kalvex::verify::cades {
namespace {

SignatureReport detached_without_original() {
  SignatureReport entry;
  entry.verdict = Verdict::Dogrulanamadi;
  entry.indication = Indication::Indeterminate;
  entry.note =
      "Bu ayrık bir imza; imzalanan asıl dosyayı da seçin. Dosya seçilince imza doğrulanabilir.";
  return entry;
}

}  // namespace

VerifyReport single_failure(std::string note) { return {{format_failure(std::move(note))}, {}}; }

VerifyReport verify_cms(ByteView cms_der, std::optional<ByteView> original, const Trust& trust,
                        std::int64_t at) {
  const auto signed_data = cms::parse_signed_data(cms_der);
  if (!signed_data) {
    std::string note = "İmza yapısı okunamadı: ";
    note.append(signed_data.error());
    return single_failure(std::move(note));
  }
  if (signed_data->signer_infos.empty()) return single_failure("İmza (SignerInfo) bulunamadı");
  // The reader has already refused an eContent that is not an OCTET STRING.
  if (!original && !signed_data->encap_content) return {{detached_without_original()}, {}};
  // A given original wins even when the CMS carries content of its own. The second dereference
  // relies on the check above.
  const ByteView content = original ? *original : *signed_data->encap_content;
  const auto content_type = asn1::oid_text(signed_data->encap_content_type);
  pdf::SignatureInstance instance;
  instance.cms_der = std::make_shared<const Bytes>(cms_der.begin(), cms_der.end());
  // The content is one piece, so the second slot stays empty.
  instance.signed_content = {content, ByteView{}};
  VerifyReport report;
  for (std::size_t i = 0; i < signed_data->signer_infos.size(); ++i) {
    // A content type that cannot be turned into text does not stop the evaluation; it is passed on
    // as an empty one.
    const CadesContext context{i, content_type.value_or(""), false};
    report.signatures.push_back(evaluate_signature(instance, trust, {}, at, {}, context));
  }
  return report;
}

}  // namespace kalvex::verify::cades
