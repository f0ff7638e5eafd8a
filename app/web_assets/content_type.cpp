/*
 * Chooses the MIME type of a web file from its leading bytes, then from its path's extension, and
 * otherwise answers text/html. content_type_for asks sniffed_type first, except for svg, and then
 * looks the ending up in kExtensions.
 */
#include "app/web_assets/content_type.hpp"

#include <optional>

namespace kalvex::web_assets {

namespace {

struct Signature {
  // "\0asm" is given an explicit length below, since a view made from the bare literal would stop
  // at its leading zero and match every body.
  std::string_view leading;
  std::string_view type;
};

// Binary formats only: their leading bytes cannot be mistaken for text.
constexpr Signature kSignatures[] = {
    {"\x89PNG\r\n\x1a\n", "image/png"},
    {"\xff\xd8\xff", "image/jpeg"},
    {"GIF87a", "image/gif"},
    {"GIF89a", "image/gif"},
    {"wOFF", "font/woff"},
    {"wOF2", "font/woff2"},
    {std::string_view("\0asm", 4), "application/wasm"},
    {"%PDF-", "application/pdf"},
};

struct Extension {
  std::string_view ending;
  std::string_view type;
};

// Formats known by signature, such as png, have no entry here, so a .png file with other leading
// bytes ends as text/html.
constexpr Extension kExtensions[] = {
    {"html", "text/html"},        {"js", "text/javascript"},
    {"mjs", "text/javascript"},   {"css", "text/css"},
    {"less", "text/css"},         {"sass", "text/css"},
    {"styl", "text/css"},         {"svg", "image/svg+xml"},
    {"json", "application/json"}, {"ico", "image/vnd.microsoft.icon"},
    {"txt", "text/plain"},        {"bin", "application/octet-stream"},
};

std::string_view extension_of(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "/v1.2/app" has no extension, while
  // "/app.min.js" gives "js".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

std::optional<std::string_view> sniffed_type(ByteView body) {
  const std::string_view text = as_text(body);
  for (const auto& signature : kSignatures) {
    if (text.starts_with(signature.leading)) return signature.type;
  }
  return std::nullopt;
}

}  // namespace

std::string_view content_type_for(std::string_view path, ByteView body) {
  const std::string_view extension = extension_of(path);
  // An svg path is typed by its extension alone, whatever its first bytes are.
  if (extension != "svg") {
    if (const auto type = sniffed_type(body)) return *type;
  }
  for (const auto& known : kExtensions) {
    if (known.ending == extension) return known.type;
  }
  return "text/html";
}

}  // namespace kalvex::web_assets
