/*
 * Tests addresses against the application's own origin by prefix and builds page addresses under
 * it.
 */
#include "platform/shell/gtk/origin.hpp"

namespace kalvex::shell::gtk {

bool is_our_origin(std::string_view uri) {
  return uri.starts_with(kOrigin) && uri.substr(kOrigin.size()).starts_with('/');
}

bool is_our_blob(std::string_view uri) {
  constexpr std::string_view kBlob = "blob:";
  return uri.starts_with(kBlob) && is_our_origin(uri.substr(kBlob.size()));
}

std::string page_address(std::string_view relative_path) {
  while (relative_path.starts_with('/')) relative_path.remove_prefix(1);
  return std::string(kOrigin) + "/" + std::string(relative_path);
}

}  // namespace kalvex::shell::gtk
