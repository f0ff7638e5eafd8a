/*
 * Lists the PDFs behind a set of picked paths and probes each for size, page count, encryption and
 * title. scan_paths first fills the result with unread entries, then lets a few blocking tasks
 * draw indexes from a shared counter and overwrite one slot each, and sorts by name once all have
 * finished. to_json turns the finished list into what the page receives.
 */
#include "app/commands/bulk/scan.hpp"

#include <algorithm>
#include <atomic>

#include "app/commands/sign/probe_pdf_pages.hpp"
#include "base/file.hpp"
#include "base/utf8.hpp"
#include "core/appearance/unicode.hpp"
#include "core/bulk/encryption_sniff.hpp"
#include "core/bulk/folder_scan.hpp"
#include "core/bulk/naming.hpp"
#include "core/bulk/pdf_text_string.hpp"
#include "platform/pdf/document.hpp"
#include "platform/runtime/tasks.hpp"
#include "platform/thread/available_parallelism.hpp"

namespace kalvex::commands::bulk {
namespace {

namespace fs = std::filesystem;

// The document's /Info /Title when /Info is a dictionary (direct or behind a
// reference) and /Title a direct string; none on any other shape.
std::optional<std::string> info_title(ByteView bytes) {
  auto doc = pdf::Document::parse_borrowed(bytes);
  if (!doc) return std::nullopt;
  const pdf::Value* info = doc->trailer().find("Info");
  if (!info) return std::nullopt;
  // Copied so that a direct dictionary and one fetched through a reference continue along the same
  // lines.
  pdf::Value resolved = *info;
  if (const pdf::Ref* ref = info->get<pdf::Ref>()) {
    auto object = doc->object(*ref);
    if (!object) return std::nullopt;
    resolved = std::move(*object);
  }
  const pdf::Dict* dict = resolved.get<pdf::Dict>();
  // Each step passes on the null of the one before, so a missing dictionary, key or string ends in
  // the single test below.
  const pdf::Value* title = dict ? dict->find("Title") : nullptr;
  const pdf::String* text = title ? title->get<pdf::String>() : nullptr;
  if (!text) return std::nullopt;
  const std::string decoded = kalvex::bulk::scan::decode_pdf_text_string(text->bytes);
  const std::string_view trimmed = appearance::trim_white_space(decoded);
  if (trimmed.empty()) return std::nullopt;
  // The trimmed view points into the local decoded text, so it has to be copied before returning.
  return std::string(trimmed);
}

ScannedDoc unread_document(const fs::path& path) {
  ScannedDoc doc;
  doc.path = utf8::lossy(path.native());
  doc.name = kalvex::bulk::orchestrator::file_name(path);
  return doc;
}

}  // namespace

ScannedDoc probe_document(const fs::path& path) {
  ScannedDoc doc = unread_document(path);
  const auto bytes = file::read_regular(path, kalvex::bulk::scan::kMaxSourceBytes);
  // A file that cannot be read stays in the list with size 0 and readable false instead of being
  // dropped.
  if (!bytes) return doc;
  doc.size_bytes = bytes->size();
  doc.encrypted = kalvex::bulk::pipeline::looks_encrypted(*bytes);
  const auto pages = sign::probe_pdf_pages(*bytes);
  if (!pages) return doc;
  doc.page_count = pages->size();
  doc.readable = !doc.encrypted;
  // PDF encryption covers strings as well, so a title from an encrypted file would be unreadable
  // bytes. Its page count is still reported when the page tree can be read.
  if (!doc.encrypted) doc.title = info_title(*bytes);
  return doc;
}

std::vector<ScannedDoc> scan_paths(std::span<const fs::path> picked) {
  const std::vector<fs::path> paths = kalvex::bulk::scan::collect_pdf_paths(picked);
  // A document no probe reached (a task that failed) stays listed as unread.
  std::vector<ScannedDoc> documents;
  documents.reserve(paths.size());
  for (const auto& path : paths) documents.push_back(unread_document(path));

  // A few probes at a time, each holding one file's bytes only while it looks.
  std::atomic<std::size_t> next{0};
  auto probe_next = [&] {
    // The atomic increment gives each index to one task, so no two write the same element, and the
    // vector is not resized while they run.
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      documents[i] = probe_document(paths[i]);
    }
  };
  // With 8 threads and 3 files this gives 3 tasks; with no files it gives none.
  const std::size_t workers = std::min(thread::available_parallelism(), paths.size());
  std::vector<runtime::OneShot<runtime::TaskResult<void>>::Receiver> running;
  for (std::size_t w = 0; w < workers; ++w) running.push_back(runtime::spawn_blocking(probe_next));
  // The tasks hold references to paths, documents and next, so all must end before this function
  // goes on.
  for (auto& worker : running) (void)worker.wait();

  // Sorting has to come last: until here documents[i] belongs to paths[i].
  std::ranges::stable_sort(documents, {}, &ScannedDoc::name);
  return documents;
}

Json to_json(const std::vector<ScannedDoc>& documents) {
  Json out = Json::array();
  for (const ScannedDoc& doc : documents) {
    Json entry;
    entry["path"] = doc.path;
    entry["name"] = doc.name;
    entry["size_bytes"] = doc.size_bytes;
    entry["page_count"] = doc.page_count ? Json(*doc.page_count) : Json(nullptr);
    entry["readable"] = doc.readable;
    entry["encrypted"] = doc.encrypted;
    entry["title"] = doc.title ? Json(*doc.title) : Json(nullptr);
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace kalvex::commands::bulk
