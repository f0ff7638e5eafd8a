/*
 * Keeps the list of remembered accounts in one JSON file and nothing in memory, so a query such as
 * is_saved reads the file again. Each change loads the whole list, edits it and saves it whole.
 * Reading drops entries that fail entry_of, and writing goes through to_json, which also builds
 * the page's copy. The id made by account_id ties an entry to its keychain items.
 */
#include "app/auth/accounts.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/atomic_write.hpp"
#include "base/file.hpp"
#include "base/json.hpp"
#include "core/app_dirs/paths.hpp"
#include "core/appearance/unicode.hpp"
#include "core/audit/audit_log.hpp"

namespace kalvex::auth::accounts {
namespace {

using Ordered = nlohmann::ordered_json;

Ordered entry_json(const SavedAccount& a) {
  Ordered out = Ordered::object();
  out["id"] = a.id;
  out["email"] = a.email;
  out["display_name"] = a.display_name;
  out["last_login"] = a.last_login;
  return out;
}

std::optional<SavedAccount> entry_of(const json::Value& value) {
  if (!value.is_object()) return std::nullopt;
  auto id = json::get_string(value, "id");
  auto email = json::get_string(value, "email");
  auto name = json::get_string(value, "display_name");
  auto last = json::get_string(value, "last_login");
  // One absent field drops the entry. The id is checked again on reading because the file may hold
  // an id that account_id never made.
  if (!id || !email || !name || !last || !is_keychain_name(*id)) return std::nullopt;
  return SavedAccount{*id, *email, *name, *last};
}

// A file that is not a list at all is kept aside once, so the next save
// cannot overwrite whatever it held.
void keep_aside(const std::filesystem::path& path) {
  std::error_code ignored;
  // concat adds the suffix to the file name itself, where the / operator would start a new path
  // component. The error_code overload keeps a failed rename from throwing, and load still returns
  // an empty list.
  std::filesystem::rename(path, std::filesystem::path(path).concat(".bad"), ignored);
}

}  // namespace

std::string account_id(std::string_view email) {
  std::string id(appearance::trim_white_space(email));
  for (char& c : id) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return id;
}

bool is_keychain_name(std::string_view id) {
  // "default" is refused only as the whole id, so "default2" passes, while "::" is refused at any
  // position.
  return !id.empty() && id.find("::") == std::string_view::npos && id != "default" &&
         !id.starts_with("tsa-cred:");
}

std::optional<std::filesystem::path> accounts_path() {
  const auto dir = app_dirs::app_data_dir();
  if (!dir) return std::nullopt;
  return *dir / "accounts.json";
}

std::vector<SavedAccount> load() {
  const auto path = accounts_path();
  if (!path) return {};
  const auto bytes = file::read_all(*path);
  if (!bytes) return {};
  const auto parsed = json::parse(as_text(*bytes));
  if (!parsed || !parsed->value.is_array()) {
    keep_aside(*path);
    return {};
  }
  std::vector<SavedAccount> out;
  for (const json::Value& item : parsed->value) {
    if (auto entry = entry_of(item)) out.push_back(std::move(*entry));
  }
  return out;
}

void save(const std::vector<SavedAccount>& list) {
  const auto path = accounts_path();
  if (!path) return;
  (void)file::create_dirs(path->parent_path(), app_dirs::kDataDirMode);
  (void)store::atomic_write(*path, as_bytes(to_json(list).dump(2)));
}

void record_login(std::string_view email, std::string_view display_name) {
  SavedAccount entry{account_id(email), std::string(appearance::trim_white_space(email)),
                     std::string(appearance::trim_white_space(display_name)),
                     audit::now_utc_rfc3339()};
  std::vector<SavedAccount> list = load();
  // Erasing before inserting keeps one entry per id and moves a returning account to the front. It
  // must also come before the move below, which empties entry.id.
  std::erase_if(list, [&](const SavedAccount& a) { return a.id == entry.id; });
  list.insert(list.begin(), std::move(entry));
  save(list);
}

void forget(std::string_view id) {
  std::vector<SavedAccount> list = load();
  // The id is compared as given, so callers pass the form account_id returns. An unknown id
  // changes no entry, but the file is still rewritten.
  std::erase_if(list, [&](const SavedAccount& a) { return a.id == id; });
  save(list);
}

bool is_saved(std::string_view id) {
  return std::ranges::any_of(load(), [&](const SavedAccount& a) { return a.id == id; });
}

Ordered to_json(const std::vector<SavedAccount>& list) {
  Ordered array = Ordered::array();
  for (const SavedAccount& a : list) array.push_back(entry_json(a));
  return array;
}

}  // namespace kalvex::auth::accounts
