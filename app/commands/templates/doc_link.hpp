#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/commands/templates/reply.hpp"

// The link of each template to the document it was drawn on, kept in
// template-documents.json of the data directory.
namespace kalvex::commands::doc_link {

struct DocLink {
  std::string path;  // as the page gave it
  std::optional<std::string> sha256;
  std::string linked_at;
};

using LinkMap = std::map<std::string, DocLink>;  // by template id, byte order

// template-documents.json in the data directory; none without one.
std::optional<std::filesystem::path> link_path();

struct LoadedLinks {
  LinkMap links;
  // The file exists but could not be read or parsed: it must be set aside
  // before anything replaces it.
  bool unreadable = false;
};
LoadedLinks load();

// Writes the whole map. An unreadable file is first renamed beside itself to
// "template-documents.json.bad-<nanoseconds>" with a warning; when that
// rename or the write fails, nothing is written and the error is
// "Belge bağlantısı kaydedilemedi: {}".
std::expected<void, std::string> save(const LinkMap& links, bool set_aside_unreadable);

// The file's text: indented, ids in byte order, "{}" when empty.
std::string links_to_text(const LinkMap& links);
// Reads the file's text; none when it is not a link map.
std::optional<LinkMap> links_from_text(std::string_view text);

// {"path","sha256" (null when none),"linked_at","exists"}, or null.
templates::Reply template_doc_link_get(std::string_view template_id);
// A blank path removes the link; a blank id is "Şablon kimliği boş olamaz".
templates::Reply template_doc_link_set(std::string_view template_id, std::string_view path,
                                       std::optional<std::string> sha256);
templates::Reply template_doc_link_forget(std::string_view template_id);

}  // namespace kalvex::commands::doc_link
