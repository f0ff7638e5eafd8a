/*
 * Routes a file to the verifier for its detected format and turns refusals into reports that carry
 * a note. Detection looks at content, and the file name matters just for the ZIP archive named as
 * a PDF, which is stopped before the normal dispatch. Archives pass two gates, reading and the
 * comment check, before their entries reach the ASiC verifier.
 */
#include "core/verify/entry/verify_file.hpp"

#include <string>

#include "base/text.hpp"
#include "core/verify/asic/container_comment.hpp"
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

// The initialiser is positional: anchors, tsa_anchors, own_seals. Reordering the fields of Trust
// would silently swap the lists, since they share one type.
Trust trust_with(const std::vector<Bytes>& anchors) {
  return {anchors, tsa_roots::trusted_tsa_root_ders(), roots::kalvex_trusted_root_ders()};
}

// A PDF reader looks for its trailer from the end of the file and would
// open such a file as a document other than the container verified.
constexpr std::string_view kAmbiguousNote =
    "Dosya belirsiz: ZIP konteyneri bir PDF okuyucuda başka bir belge olarak açılabilir (ZIP "
    "açıklaması veya .pdf uzantısı); doğrulanmadı.";

// No entry of an archive that fails any check is verified.
VerifyReport verify_container(ByteView file, const Trust& trust, std::int64_t at) {
  const auto archive = zip::read_archive(file);
  if (!archive) {
    return VerifyReport::with_note("ASiC/ZIP konteyneri okunamadı: " + display(archive.error()));
  }
  // Must come before verify_asic, so that an ambiguous archive yields no verdict on its contents.
  if (!asic::is_container_comment(archive->comment)) {
    return VerifyReport::with_note(std::string(kAmbiguousNote));
  }
  return asic::verify_asic(archive->entries, trust, at);
}

bool named_as_pdf(std::string_view file_name) {
  return text::ascii_lower(file_name).ends_with(".pdf");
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
      // XML takes the bare anchors instead of a Trust, unlike the other formats.
      return xades::verify_xml(file, original, anchors, at);
    case DetectedFormat::Zip:
      return verify_container(file, trust_with(anchors), at);
    case DetectedFormat::Unknown:
      break;
  }
  return VerifyReport::with_note(
      "Dosya biçimi tanınmadı. İmzalı bir PDF veya CAdES (.p7s/.p7m) dosyası seçin.");
}

VerifyReport verify_named_file_with(std::string_view file_name, ByteView file,
                                    std::optional<ByteView> original,
                                    const std::vector<Bytes>& anchors, std::int64_t at) {
  // Both conditions are needed: a real PDF named "a.pdf" goes on to verify_file_with, while a ZIP
  // named "a.PDF" is refused.
  if (named_as_pdf(file_name) && format::detect_format(file) == DetectedFormat::Zip) {
    return VerifyReport::with_note(std::string(kAmbiguousNote));
  }
  return verify_file_with(file, original, anchors, at);
}

bool needs_original_file(ByteView file) {
  if (format::detect_format(file) != DetectedFormat::Cms) return false;
  // A CMS that cannot be parsed gives false, so no original is requested for it; verify_file_with
  // then reports on the file itself.
  const auto signed_data = cms::parse_signed_data(format::cms_to_der(file));
  return signed_data && !signed_data->encap_content;
}

}  // namespace kalvex::verify
