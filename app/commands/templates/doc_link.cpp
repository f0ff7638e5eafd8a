/*
 * Keeps the map from template id to document link in one JSON file and answers get, set and forget
 * with JSON text. Nothing is cached: each lookup or change starts from a fresh load(), and a
 * change writes the whole map back through save(). load() tells a file that is merely missing from
 * one that cannot be used, and that flag has to travel with the map to save(), which then moves
 * the bad file away before writing. Parsing is all or nothing, so one malformed link makes the
 * whole file count as unreadable.
 */
#include "app/commands/templates/doc_link.hpp"

#include <fmt/format.h>

#include <chrono>
#include <system_error>

#include "app/commands/templates/store_handles.hpp"
#include "base/atomic_write.hpp"
#include "base/file.hpp"
#include "base/json.hpp"
#include "base/json_emitter.hpp"
#include "base/utf8.hpp"
#include "core/app_dirs/paths.hpp"
#include "core/appearance/unicode.hpp"
#include "core/templates/clock.hpp"
#include "platform/log/log.hpp"

namespace kalvex::commands::doc_link {
namespace {

namespace fs = std::filesystem;
constexpr log::Logger kLog{"kalvex_imza_devod::commands::doc_link"};

std::string save_failed(std::string_view why) {
  return fmt::format("Belge bağlantısı kaydedilemedi: {}", why);
}

// Treats a missing key and an explicit null alike. A caller that must tell them apart has to ask
// the object itself, as read_link does for "linked_at".
const json::Value* optional_member(const json::Value& link, std::string_view key) {
  const auto it = link.find(key);
  return it == link.end() || it->is_null() ? nullptr : &*it;
}

// A link object, or the array form [path, sha256, linked_at] of one to three
// values.
std::optional<DocLink> read_link(const json::Value& value) {
  const json::Value* path = nullptr;
  const json::Value* sha256 = nullptr;
  const json::Value* linked_at = nullptr;
  if (value.is_object()) {
    path = optional_member(value, "path");
    if (value.find("path") == value.end()) return std::nullopt;
    sha256 = optional_member(value, "sha256");
    linked_at = optional_member(value, "linked_at");
    // A link without "linked_at" is accepted and gets an empty time, but an explicit null is
    // refused. The array form agrees, since a null third value fails the string test below.
    if (value.contains("linked_at") && linked_at == nullptr) return std::nullopt;
  } else if (value.is_array() && !value.empty() && value.size() <= 3) {
    path = &value[0];
    // A null here means no hash, which lets the array carry a time without one: ["/a.pdf", null,
    // "t"] gives the path, no sha256 and linked_at "t".
    if (value.size() > 1 && !value[1].is_null()) sha256 = &value[1];
    if (value.size() > 2) linked_at = &value[2];
  } else {
    return std::nullopt;
  }
  if (path == nullptr || !path->is_string()) return std::nullopt;
  if (sha256 != nullptr && !sha256->is_string()) return std::nullopt;
  if (linked_at != nullptr && !linked_at->is_string()) return std::nullopt;
  DocLink link{path->get<std::string>(), std::nullopt, ""};
  if (sha256) link.sha256 = sha256->get<std::string>();
  if (linked_at) link.linked_at = linked_at->get<std::string>();
  return link;
}

std::string view_text(const DocLink& link) {
  std::error_code error;
  // Looked up at each call and not stored. The overload with an error code does not throw, so a
  // path that cannot be examined is reported as not existing.
  const bool exists = fs::is_regular_file(link.path, error);
  json::Emitter out(json::Emitter::Style::Compact);
  out.begin_object();
  out.key("path");
  out.string(link.path);
  out.key("sha256");
  if (link.sha256) {
    out.string(*link.sha256);
  } else {
    out.null();
  }
  out.key("linked_at");
  out.string(link.linked_at);
  out.key("exists");
  out.boolean(exists);
  out.end_object();
  return out.take();
}

std::expected<void, std::string> set_aside(const fs::path& file) {
  // The time in the name keeps files set aside at different moments apart, so an earlier one is
  // not replaced by a later one.
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  fs::path aside = file;
  // Appends to the file name itself; operator/= would add a path component instead, and the rename
  // would no longer stay beside the original.
  aside += fmt::format(".bad-{}", nanos);
  std::error_code error;
  fs::rename(file, aside, error);
  if (error) return std::unexpected(save_failed(error.message()));
  kLog.warn("unreadable document link file set aside",
            {{"path", file.string()}, {"moved_to", aside.string()}});
  return {};
}

}  // namespace

std::optional<fs::path> link_path() {
  auto root = templates::storage_root();
  if (!root) return std::nullopt;
  return *root / "template-documents.json";
}

std::optional<LinkMap> links_from_text(std::string_view text) {
  if (!utf8::is_valid(text)) return std::nullopt;
  auto parsed = json::parse(text);
  if (!parsed || !parsed->value.is_object()) return std::nullopt;
  // A key repeated inside a link object spoils the file; a repeated id
  // keeps its later link.
  for (const json::DuplicateKey& d : parsed->duplicates) {
    // An empty object_path means the repeated key is in the outermost object, where keys are
    // template ids.
    if (!d.object_path.empty()) return std::nullopt;
  }
  LinkMap links;
  for (const auto& [id, value] : parsed->value.items()) {
    auto link = read_link(value);
    if (!link) return std::nullopt;
    links.emplace(id, std::move(*link));
  }
  return links;
}

std::string links_to_text(const LinkMap& links) {
  json::Emitter out(json::Emitter::Style::Indented);
  out.begin_object();
  for (const auto& [id, link] : links) {
    out.key(id);
    out.begin_object();
    out.key("path");
    out.string(link.path);
    // Without a hash the key is left out here, whereas view_text writes it as null; read_link
    // takes both as no hash.
    if (link.sha256) {
      out.key("sha256");
      out.string(*link.sha256);
    }
    out.key("linked_at");
    out.string(link.linked_at);
    out.end_object();
  }
  out.end_object();
  return out.take();
}

LoadedLinks load() {
  const auto file = link_path();
  if (!file) return {};
  auto bytes = file::read_all(*file);
  if (!bytes) {
    // Both codes mean there is no file yet, the second because a part of the path is not a
    // directory. Any other failure, such as denied access, marks the file unreadable so that its
    // content is kept when the map is next saved.
    const bool missing = bytes.error().code == std::errc::no_such_file_or_directory ||
                         bytes.error().code == std::errc::not_a_directory;
    return LoadedLinks{{}, !missing};
  }
  auto links = links_from_text(as_text(*bytes));
  if (!links) return LoadedLinks{{}, true};
  return LoadedLinks{std::move(*links), false};
}

std::expected<void, std::string> save(const LinkMap& links, bool set_aside_unreadable) {
  const auto file = link_path();
  // Without a data directory load() gives an empty map and saving counts as done, though nothing
  // is stored.
  if (!file) return {};
  if (set_aside_unreadable) {
    // Has to come before the write, which would otherwise replace the file whose content could not
    // be read. If the rename fails, the old file stays where it is.
    if (auto moved = set_aside(*file); !moved) return moved;
  }
  if (auto made = file::create_dirs(file->parent_path(), app_dirs::kDataDirMode); !made) {
    return std::unexpected(save_failed(display(made.error())));
  }
  if (auto written = store::atomic_write(*file, as_bytes(links_to_text(links))); !written) {
    return std::unexpected(save_failed(display(written.error())));
  }
  return {};
}

templates::Reply template_doc_link_get(std::string_view template_id) {
  const LoadedLinks loaded = load();
  const auto it = loaded.links.find(std::string(template_id));
  if (it == loaded.links.end()) return std::string("null");
  return view_text(it->second);
}

templates::Reply template_doc_link_set(std::string_view template_id, std::string_view path,
                                       std::optional<std::string> sha256) {
  if (appearance::is_blank(template_id)) {
    return std::unexpected(std::string("Şablon kimliği boş olamaz"));
  }
  LoadedLinks loaded = load();
  if (appearance::is_blank(path)) {
    // The map is saved even if the id had no link, so clearing a link while the file is unreadable
    // still sets that file aside and writes "{}".
    loaded.links.erase(std::string(template_id));
  } else {
    loaded.links.insert_or_assign(
        std::string(template_id),
        DocLink{std::string(path), std::move(sha256), kalvex::templates::now_rfc3339_tr()});
  }
  auto saved = save(loaded.links, loaded.unreadable);
  if (!saved) return std::unexpected(saved.error());
  return std::string("null");
}

templates::Reply template_doc_link_forget(std::string_view template_id) {
  LoadedLinks loaded = load();
  // An unreadable file loads as an empty map, so forgetting ends here without touching it.
  if (loaded.links.erase(std::string(template_id)) == 0) return std::string("null");
  auto saved = save(loaded.links, loaded.unreadable);
  if (!saved) return std::unexpected(saved.error());
  return std::string("null");
}

}  // namespace kalvex::commands::doc_link
