#include "core/verify/asic/verify_asic.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "core/verify/asic/entry_class.hpp"
#include "core/verify/asic/resolve_uri.hpp"
#include "core/verify/cades/verify_cms.hpp"
#include "core/verify/xades/verify_xml.hpp"

namespace kalvex::verify::asic {
namespace {

using Files = std::vector<const zip::Entry*>;

// The entries by role, each in archive order, and whether an ASiCManifest
// says which data files a CAdES signature covers.
struct Sorted {
  Files xades, cades, data;
  bool asic_manifest = false;
};

// META-INF/ASiCManifest*.xml: what the CAdES signature of an ASiC-E signs.
bool is_asic_manifest(std::string_view name) {
  return name.starts_with("META-INF/ASiCManifest") && name.ends_with(".xml");
}

Sorted sort_entries(const std::vector<zip::Entry>& entries) {
  Sorted sorted;
  for (const auto& entry : entries) {
    switch (classify_entry(entry.name)) {
      case EntryClass::XadesSignature:
        sorted.xades.push_back(&entry);
        break;
      case EntryClass::CadesSignature:
        sorted.cades.push_back(&entry);
        break;
      case EntryClass::DataFile:
        sorted.data.push_back(&entry);
        break;
      case EntryClass::Ignored:
        sorted.asic_manifest = sorted.asic_manifest || is_asic_manifest(entry.name);
        break;
    }
  }
  return sorted;
}

std::vector<std::string> unsigned_names(const Files& data,
                                        const std::vector<std::string>& signed_) {
  // A reference without a URI signed the only data file (see below).
  if (data.size() == 1 && std::ranges::find(signed_, "") != signed_.end()) return {};
  std::vector<std::string> names;
  for (const zip::Entry* file : data) {
    if (std::ranges::find(signed_, file->name) == signed_.end()) names.push_back(file->name);
  }
  return names;
}

// A signature that leaves data files unsigned cannot stand for the container,
// however sound it is. `trusted` follows the verdict it ends with.
void mark_incomplete(SignatureReport& signature) {
  if (signature.verdict != Verdict::Gecerli) return;
  signature.verdict = Verdict::Dogrulanamadi;
  signature.indication = Indication::Indeterminate;
  signature.trusted = false;
}

VerifyReport verify_xades(const zip::Entry& signature_file, const Files& data, const Trust& trust,
                          std::int64_t at) {
  // A reference without a URI names the container's data file when it holds
  // only one.
  const xmldsig::ReferenceResolver resolver = [&data](std::string_view uri) {
    if (uri.empty() && data.size() == 1) {
      return std::optional(xmldsig::ReferencedContent::viewing(data.front()->data));
    }
    return resolve_asic_uri(data, uri);
  };
  auto evaluations = xades::evaluate_xml(signature_file.data, resolver, trust.anchors, at);
  if (!evaluations) return VerifyReport::with_note(std::move(evaluations.error()));
  if (evaluations->size() > 1) {
    return VerifyReport::with_note(
        "ASiC çok-imzalı XAdES konteyneri bu sürümde doğrulanmıyor (bağımsız imza-doğrulama "
        "gerekli).");
  }
  auto& [signature, covered] = evaluations->front();
  const std::vector<std::string> missing = unsigned_names(data, covered);
  VerifyReport report;
  if (missing.empty()) {
    report.note =
        fmt::format("ASiC konteyner (XAdES imzası); {} veri dosyasının tümü imzalı.", data.size());
  } else {
    mark_incomplete(signature);
    report.note = fmt::format(
        "ASiC-E konteynerde İMZASIZ veri dosyası var: {}. İmza kriptografik olarak geçerli "
        "olabilir ama konteynerin tümü imzalanmamış.",
        fmt::join(missing, ", "));
  }
  report.signatures.push_back(std::move(signature));
  return report;
}

// One CAdES signature over one data file: the data file is its original.
VerifyReport verify_cades(const zip::Entry& signature_file, const zip::Entry& data_file,
                          const Trust& trust, std::int64_t at) {
  VerifyReport report = cades::verify_cms(signature_file.data, data_file.data, trust, at);
  std::string note = "ASiC-S konteyner; doğrulanan veri dosyası: " + data_file.name;
  if (report.note) {
    note.append(". ").append(*report.note);
  } else {
    note.append(".");
  }
  report.note = std::move(note);
  return report;
}

}  // namespace

VerifyReport verify_asic(const std::vector<zip::Entry>& entries, const Trust& trust,
                         std::int64_t at) {
  const Sorted sorted = sort_entries(entries);
  if (!sorted.xades.empty()) {
    if (sorted.xades.size() > 1) {
      return VerifyReport::with_note(
          "ASiC birden çok imza dosyalı XAdES konteyneri bu sürümde doğrulanmıyor.");
    }
    if (sorted.data.empty()) {
      return VerifyReport::with_note("ASiC konteynerinde veri objesi bulunamadı.");
    }
    return verify_xades(*sorted.xades.front(), sorted.data, trust, at);
  }
  if (!sorted.cades.empty()) {
    // Under a manifest the signature covers the manifest, never the data
    // file itself: one data file does not make an ASiC-S.
    if (sorted.cades.size() == 1 && sorted.data.size() == 1 && !sorted.asic_manifest) {
      const zip::Entry& data_file = *sorted.data.front();
      if (data_file.name.find('/') != std::string::npos) {
        return cades::single_failure("ASiC-S veri dosyası arşivin kökünde değil: " +
                                     data_file.name);
      }
      return verify_cades(*sorted.cades.front(), data_file, trust, at);
    }
    return VerifyReport::with_note(
        "ASiC-E çok-dosyalı / çok-imzalı CAdES konteyneri bu sürümde doğrulanmıyor (ASiCManifest "
        "çözümü gerekli).");
  }
  return VerifyReport::with_note("ASiC konteynerinde imza bulunamadı (META-INF/*.p7s yok).");
}

}  // namespace kalvex::verify::asic
