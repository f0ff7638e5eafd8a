#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The saved accounts of the sign-in screen: accounts.json in the data
// directory, most recently used first. No secret is kept here; an account's
// tokens live in the keychain under its id.
namespace kalvex::auth::accounts {

struct SavedAccount {
  std::string id;
  std::string email;
  std::string display_name;
  std::string last_login;  // RFC 3339, UTC
  bool operator==(const SavedAccount&) const = default;
};

// The e-mail address trimmed, ASCII capitals lowered; other characters stay.
std::string account_id(std::string_view email);

// Whether an id may name a keychain item: not empty, no "::" (the device
// suffix), not "default" and not a stored TSA credential's name. The keychain
// holds every secret under one service, so an id must not reach another's.
bool is_keychain_name(std::string_view id);

std::optional<std::filesystem::path> accounts_path();

// Never fails: a missing or unreadable file is an empty list, a damaged entry
// is left out. A file that is no JSON array is kept as accounts.json.bad.
std::vector<SavedAccount> load();
// Replaces the file (0600); failures are dropped.
void save(const std::vector<SavedAccount>& list);
void record_login(std::string_view email, std::string_view display_name);
void forget(std::string_view id);
bool is_saved(std::string_view id);

// The list as the page receives it: an array of {id, email, display_name, last_login}.
nlohmann::ordered_json to_json(const std::vector<SavedAccount>& list);

}  // namespace kalvex::auth::accounts
