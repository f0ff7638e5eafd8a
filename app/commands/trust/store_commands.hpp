#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/commands/trust/root_dto.hpp"

// The trust-root list and the user's store of extra roots, as the page
// manages them.
namespace kalvex::commands::trust {

// "embedded": the built-in anchors in table order; "extra": the user's roots
// in store order; "extra_dir": the store directory, null when no data
// directory is known. Never fails.
Json trust_roots_list();

// Stores the certificate a preview gave (standard Base64 of its DER) under
// the store's file name rule and gives its view; the error is the Turkish
// text for the page.
std::expected<Json, std::string> trust_root_add(std::string_view der_b64);

// Deletes one file of the store by its plain name.
std::expected<void, std::string> trust_root_remove(std::string_view file_name);

}  // namespace kalvex::commands::trust
