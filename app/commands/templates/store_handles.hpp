#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "core/templates/record_store.hpp"

// The stores every template command opens anew over the data directory.
namespace kalvex::commands::templates {

// The data directory, or "Uygulama veri dizini belirlenemedi".
std::expected<std::filesystem::path, std::string> storage_root();

std::expected<kalvex::templates::LocalFsTemplateStore, std::string> template_store();
std::expected<kalvex::templates::LocalFsPersonStore, std::string> person_store();
std::expected<kalvex::templates::AssetStore, std::string> asset_store();

// The three stores together, for the bundle commands.
struct StoreHandles {
  kalvex::templates::LocalFsTemplateStore templates;
  kalvex::templates::LocalFsPersonStore persons;
  kalvex::templates::AssetStore assets;
};
std::expected<StoreHandles, std::string> all_stores();

}  // namespace kalvex::commands::templates
