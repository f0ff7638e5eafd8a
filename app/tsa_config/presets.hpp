#pragma once

#include <string_view>
#include <vector>

// The built-in public timestamp authorities the page offers.
namespace kalvex::tsa_config {

struct TsaPreset {
  std::string_view id;  // stable key the page stores with the user's choice
  std::string_view label;
  std::string_view url;  // the RFC 3161 POST target
  std::string_view note_tr;
  bool category_qualified = false;  // "qualified" or "free" on the page
  bool qualified = false;
  bool auth_required = false;  // needs a stored user name and password
};

// The 21 authorities in the order the page lists them (a fresh list each call).
std::vector<TsaPreset> preset_tsas();

}  // namespace kalvex::tsa_config
