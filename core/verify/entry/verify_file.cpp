#include "core/verify/entry/verify_file.hpp"

#include "core/verify/asic/verify_asic.hpp"
#include "core/verify/cades/verify_cms.hpp"
#include "core/verify/cms/signed_data.hpp"
#include "core/verify/entry/verify_pdf.hpp"
#include "core/verify/format/detect.hpp"
#include "core/verify/format/pem.hpp"
#include "core/verify/roots/builtin.hpp"
#include "core/verify/roots/tsa_roots.hpp"
#include "core/verify/xades/verify_xml.hpp"
#include "core/verify/zip/read_entries.hpp"

namespace kalvex::verify {
namespace {

using format::DetectedFormat;

Trust trust_with(const std::vector<Bytes>& anchors) {
  return {anchors, tsa_roots::trusted_tsa_root_ders(), roots::kalvex_trusted_root_ders()};
}

// No entry of an archive that fails any check is verified.
VerifyReport verify_container(ByteView file, const Trust& trust, std::int64_t at) {
  const auto entries = zip::read_entries(file);
  if (!entries) {
    return VerifyReport::with_note("ASiC/ZIP konteyneri okunamadı: " + display(entries.error()));
  }
  return asic::verify_asic(*entries, trust, at);
}

}  // namespace

VerifyReport verify_file_with(ByteView file, std::optional<ByteView> original,
                              const std::vector<Bytes>& anchors, std::int64_t at) {
  switch (format::detect_format(file)) {
    case DetectedFormat::Pdf:
      return verify_pdf(file, trust_with(anchors), at);
    case DetectedFormat::Cms:
      return cades::verify_cms(format::cms_to_der(file), original, trust_with(anchors), at);
    case DetectedFormat::Xml:
      return xades::verify_xml(file, original, anchors, at);
    case DetectedFormat::Zip:
      return verify_container(file, trust_with(anchors), at);
    case DetectedFormat::Unknown:
      break;
  }
  return VerifyReport::with_note(
      "Dosya biçimi tanınmadı. İmzalı bir PDF veya CAdES (.p7s/.p7m) dosyası seçin.");
}

bool needs_original_file(ByteView file) {
  if (format::detect_format(file) != DetectedFormat::Cms) return false;
  const auto signed_data = cms::parse_signed_data(format::cms_to_der(file));
  return signed_data && !signed_data->encap_content;
}

}  // namespace kalvex::verify
