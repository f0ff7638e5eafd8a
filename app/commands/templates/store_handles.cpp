/*
 * Finds the data directory and builds stores over it at every call, so no path or handle is cached
 * here. The single-store functions and all_stores share storage_root, and its error is the only
 * one they report themselves.
 */
#include "app/commands/templates/store_handles.hpp"

#include "core/app_dirs/paths.hpp"

namespace kalvex::commands::templates {

namespace store = kalvex::templates;

std::expected<std::filesystem::path, std::string> storage_root() {
  auto dir = app_dirs::app_data_dir();
  if (!dir) return std::unexpected(std::string("Uygulama veri dizini belirlenemedi"));
  return std::move(*dir);
}

std::expected<store::LocalFsTemplateStore, std::string> template_store() {
  auto root = storage_root();
  if (!root) return std::unexpected(root.error());
  return store::template_store_in(*root);
}

std::expected<store::LocalFsPersonStore, std::string> person_store() {
  auto root = storage_root();
  if (!root) return std::unexpected(root.error());
  return store::person_store_in(*root);
}

std::expected<store::AssetStore, std::string> asset_store() {
  auto root = storage_root();
  if (!root) return std::unexpected(root.error());
  return store::asset_store_in(*root);
}

// The root is resolved once for all three stores, so a bundle's images, persons and template end
// up under the same directory.
std::expected<StoreHandles, std::string> all_stores() {
  auto root = storage_root();
  if (!root) return std::unexpected(root.error());
  return StoreHandles{store::template_store_in(*root), store::person_store_in(*root),
                      store::asset_store_in(*root)};
}

}  // namespace kalvex::commands::templates
