/*
 * Verifies one signed document and builds the record for the caller. The path is given or asked
 * for, the file is mapped, and its bytes decide whether the user is asked for a separate original.
 * Both mappings stay open to the end, since the views handed to verification point into them, and
 * both are asked afterwards whether their files stayed unchanged.
 */
#include "app/commands/verify/verify_document.hpp"

#include "app/commands/verify/extra_roots.hpp"
#include "app/commands/verify/read_calm.hpp"
#include "base/utf8.hpp"
#include "core/verify/entry/verify_file.hpp"
#include "core/verify/report/report_json.hpp"

namespace kalvex::commands::verify {
namespace {

namespace fs = std::filesystem;

// Upper-case spellings are entries of their own, because pick_file turns each one into a pattern
// without changing its case, such as "*.PDF".
const std::vector<std::string_view> kDocumentExtensions = {
    "pdf", "PDF",   "p7s",   "p7m",   "p7",    "P7S", "P7M", "xml",
    "XML", "asice", "asics", "ASICE", "ASICS", "scs", "sce"};

// The original a detached signature signs: none when the user cancels.
std::expected<std::optional<file::MappedFile>, std::string> original_of(
    const AskPath& ask, ByteView signed_file, const std::optional<std::string>& original_path) {
  // A given path is read without testing whether the signature needs it, and a failure to read it
  // fails the whole command.
  if (original_path) return read_calm(*original_path);
  if (!kalvex::verify::needs_original_file(signed_file)) return std::nullopt;
  auto chosen = pick_file(ask, "İmzalanan asıl dosyayı seçin", "İmzalanan asıl dosya", {});
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  // Cancelling this second dialog does not cancel the command: verification goes on without the
  // original.
  if (!*chosen) return std::nullopt;
  return read_calm(**chosen);
}

}  // namespace

std::expected<shell::Json, std::string> verify_document(const AskPath& ask,
                                                        std::optional<std::string> path,
                                                        std::optional<std::string> original_path) {
  fs::path document;
  if (path) {
    document = std::move(*path);
  } else {
    auto chosen = pick_file(ask, "Doğrulanacak belgeyi seçin",
                            "İmzalı belge (PDF, CAdES, XAdES, ASiC)", kDocumentExtensions);
    if (!chosen) return std::unexpected(std::move(chosen.error()));
    if (!*chosen) return shell::Json(nullptr);
    document = std::move(**chosen);
  }
  auto mapped = read_calm(document);
  if (!mapped) return std::unexpected(std::move(mapped.error()));
  auto original = original_of(ask, mapped->bytes(), original_path);
  if (!original) return std::unexpected(std::move(original.error()));

  std::optional<ByteView> original_view;
  if (*original) original_view = (*original)->bytes();
  std::string file_name = display_name(document);
  const auto report = verify_file_with_extra_roots(file_name, mapped->bytes(), original_view);
  // Asked only after verifying, because a change in the meantime could have altered the bytes that
  // were read. The report is then dropped.
  if (!mapped->intact() || (*original && !(*original)->intact())) {
    return std::unexpected(std::string(kCannotRead));
  }
  shell::Json dto = shell::Json::object();
  dto["path"] = utf8::lossy(document.native());
  dto["file_name"] = std::move(file_name);
  dto["report"] = kalvex::verify::report_json(report);
  return dto;
}

}  // namespace kalvex::commands::verify
