/*
 * Verifies the signed files directly inside one folder and lists a verdict for each, leaving out
 * originals that a .p7s beside them is found to sign. signed_files() picks and sorts the
 * candidates, then verify_folder() goes over them twice: first the .p7s files, to learn which
 * originals to leave out, then the whole list, to build the entries. Reports of the first pass are
 * kept in a map, so the second does not verify a .p7s again.
 */
#include "app/commands/verify/verify_folder.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string_view>

#include "app/commands/verify/extra_roots.hpp"
#include "app/commands/verify/read_calm.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "core/verify/entry/verify_file.hpp"
#include "core/verify/report/report_json.hpp"

namespace kalvex::commands::verify {
namespace {

namespace fs = std::filesystem;
using kalvex::verify::Verdict;
using kalvex::verify::VerifyReport;

// Kept in lower case, because they are compared with the lowered file name.
constexpr std::array<std::string_view, 9> kSignedEndings = {
    ".pdf", ".p7s", ".p7m", ".p7", ".xml", ".asice", ".asics", ".sce", ".scs"};
// The endings of a detached signature whose original is the name without it.
constexpr std::array<std::string_view, 3> kDetachedEndings = {".p7s", ".p7m", ".p7"};
constexpr std::string_view kUnreadable = "Dosya okunamadı.";

// The error_code overload answers false for a path that cannot be examined, instead of throwing.
// Symbolic links are followed, so a link to a regular file counts.
bool is_regular(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// The folder's regular files with a signed-file ending, in path order.
std::expected<std::vector<fs::path>, std::string> signed_files(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::unexpected("Klasör okunamadı. İzinleri kontrol edin.");
  std::vector<fs::path> taken;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().native();
    if (!utf8::is_valid(name)) continue;
    const std::string lower = text::ascii_lower(name);
    const bool signed_ending = std::ranges::any_of(
        kSignedEndings, [&](std::string_view ending) { return lower.ends_with(ending); });
    if (signed_ending && is_regular(dir / name)) taken.push_back(dir / name);
  }
  // A directory is listed in no fixed order; sorting makes the order of the entries repeatable.
  std::ranges::sort(taken);
  return taken;
}

// The name without its detached-signature ending; none without one.
std::optional<fs::path> original_candidate(const fs::path& signature) {
  const std::string name = signature.filename().native();
  const std::string lower = text::ascii_lower(name);
  for (const std::string_view ending : kDetachedEndings) {
    if (lower.ends_with(ending)) {
      // Cut from the name as it is spelled, not from the lowered one, so "Report.PDF.P7S" leads to
      // "Report.PDF".
      return signature.parent_path() / name.substr(0, name.size() - ending.size());
    }
  }
  return std::nullopt;
}

// Whether every signature of a report was checked over the bytes it was
// given and found to sign them.
bool signs_its_content(const VerifyReport& report) {
  using kalvex::verify::SubIndication;
  // all_of is true for an empty list, so a report without signatures has to be refused first;
  // otherwise it would hide the file beside it.
  return !report.signatures.empty() &&
         std::ranges::all_of(report.signatures, [](const auto& signature) {
           const SubIndication s = signature.sub_indication;
           // Other sub-indications still pass, since the question is whether the signature matches
           // the bytes, not whether it is valid as a whole.
           return signature.integrity_evaluated && s != SubIndication::HashFailure &&
                  s != SubIndication::SigCryptoFailure && s != SubIndication::FormatFailure &&
                  s != SubIndication::CryptoConstraintsFailureNoPoe;
         });
}

shell::Json entry_json(std::string file_name, std::string_view verdict, const VerifyReport& report,
                       const std::optional<std::string>& note) {
  shell::Json entry = shell::Json::object();
  entry["file_name"] = std::move(file_name);
  entry["verdict"] = verdict;
  entry["signature_count"] = report.signature_count();
  // Written as null when there is none, so the key is present in each entry.
  entry["note"] = note ? shell::Json(*note) : shell::Json(nullptr);
  entry["report"] = kalvex::verify::report_json(report);
  return entry;
}

// The report's note; else the note of the first signature with the entry's
// verdict, so that a failing signer's reason shows in the list.
std::optional<std::string> entry_note(const VerifyReport& report, Verdict verdict) {
  if (report.note) return report.note;
  for (const auto& signature : report.signatures) {
    // The first match ends the search, whatever its note holds.
    if (signature.verdict == verdict) return signature.note;
  }
  return std::nullopt;
}

// One file's report, and the original beside it that it was verified with;
// none when the file cannot be read.
struct FileReport {
  VerifyReport report;
  std::optional<fs::path> original;
};

std::optional<FileReport> verify_path(const fs::path& path, const std::vector<Bytes>& anchors) {
  const auto signed_file = read_folder_file(path);
  if (!signed_file) return std::nullopt;
  std::optional<fs::path> original_path;
  std::optional<file::MappedFile> original;
  if (kalvex::verify::needs_original_file(signed_file->bytes())) {
    const auto candidate = original_candidate(path);
    // A missing or unreadable original is no error here: the signature is verified without one and
    // original_path stays none.
    if (candidate && is_regular(*candidate)) original = read_folder_file(*candidate);
    if (original) original_path = candidate;
  }
  std::optional<ByteView> original_view;
  if (original) original_view = original->bytes();
  FileReport verified{verify_now(display_name(path), signed_file->bytes(), original_view, anchors),
                      std::move(original_path)};
  // A file that changed while it was verified is treated like one that cannot be read, and its
  // report is dropped.
  if (!signed_file->intact() || (original && !original->intact())) return std::nullopt;
  return verified;
}

shell::Json verified_entry(const fs::path& path, const std::optional<FileReport>& verified) {
  if (!verified) {
    return entry_json(display_name(path), "YOK", VerifyReport::with_note(std::string(kUnreadable)),
                      std::string(kUnreadable));
  }
  const VerifyReport& report = verified->report;
  // Has to come before the search for the worst verdict, which would leave an unsigned file at its
  // starting value, Gecerli.
  if (report.signatures.empty()) return entry_json(display_name(path), "YOK", report, report.note);
  // Relies on the values of Verdict growing from best to worst, with Gecerli lowest, so that one
  // bad signature among good ones decides the entry.
  Verdict worst = Verdict::Gecerli;
  for (const auto& signature : report.signatures) worst = std::max(worst, signature.verdict);
  return entry_json(display_name(path), kalvex::verify::json_text(worst), report,
                    entry_note(report, worst));
}

bool is_p7s(const fs::path& path) {
  return text::ascii_lower(path.filename().native()).ends_with(".p7s");
}

}  // namespace

std::expected<shell::Json, std::string> verify_folder(const AskPath& ask,
                                                      std::optional<std::string> dir) {
  fs::path folder;
  if (dir) {
    folder = std::move(*dir);
  } else {
    auto chosen = pick_folder(ask, "Doğrulanacak klasörü seçin");
    if (!chosen) return std::unexpected(std::move(chosen.error()));
    if (!*chosen) return shell::Json(nullptr);
    folder = std::move(**chosen);
  }
  const auto taken = signed_files(folder);
  if (!taken) return std::unexpected(taken.error());
  // Loaded once, so that the whole run is judged against the same roots.
  const std::vector<Bytes> anchors = trust_anchors();
  // The .p7s signatures first: a file beside one is its original, with no
  // entry of its own, only when the signature was found to sign its bytes.
  std::map<fs::path, std::optional<FileReport>> signatures;
  std::set<fs::path> originals;
  for (const fs::path& path : *taken) {
    if (!is_p7s(path)) continue;
    auto verified = verify_path(path, anchors);
    // When the signature does not match its original, that file stays in the list and gets an
    // entry if it has a signed-file ending.
    if (verified && verified->original && signs_its_content(verified->report)) {
      // This path was built from the same folder as those in taken, so it compares equal to the
      // file's own path in the second pass.
      originals.insert(*verified->original);
    }
    signatures.emplace(path, std::move(verified));
  }
  shell::Json entries = shell::Json::array();
  for (const fs::path& path : *taken) {
    if (originals.contains(path)) continue;
    const auto signature = signatures.find(path);
    // A .p7s takes its report from the map. The others, .p7m and .p7 among them, are verified here
    // and hide nothing.
    entries.push_back(verified_entry(
        path, signature != signatures.end() ? signature->second : verify_path(path, anchors)));
  }
  shell::Json result = shell::Json::object();
  result["dir_name"] = display_name(folder);
  result["entries"] = std::move(entries);
  return result;
}

}  // namespace kalvex::commands::verify
