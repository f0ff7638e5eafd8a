/*
 * Refuses a URI by its form first, then looks for an exact match among the given data files.
 */
#include "core/verify/asic/resolve_uri.hpp"

namespace kalvex::verify::asic {
namespace {

bool is_plain_relative_name(std::string_view uri) {
  if (uri.empty() || uri.starts_with('/')) return false;
  // Nothing is decoded or normalised: "a%20b.txt" is refused, and so is "a..b.txt", since ".."
  // counts anywhere.
  return uri.find("://") == std::string_view::npos && uri.find("..") == std::string_view::npos &&
         uri.find_first_of("%\\:") == std::string_view::npos;
}

}  // namespace

std::optional<xmldsig::ReferencedContent> resolve_asic_uri(
    std::span<const zip::Entry* const> data_files, std::string_view uri) {
  if (!is_plain_relative_name(uri)) return std::nullopt;
  for (const zip::Entry* file : data_files) {
    if (file->name == uri) return xmldsig::ReferencedContent::viewing(file->data);
  }
  return std::nullopt;
}

}  // namespace kalvex::verify::asic
