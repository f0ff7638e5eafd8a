/*
 * Keeps a user name and password per timestamp authority as a small JSON record in the token
 * store, using the store's refresh-token calls under an account name made from the URL. Storing,
 * loading and clearing all go through cred_account, so they meet at the same entry. Buffers that
 * held the password are reserved ahead and wiped or handed to a SecretBuffer.
 */
#include "app/tsa_credential/credential.hpp"

#include "app/auth/startup.hpp"
#include "base/base64.hpp"
#include "base/json.hpp"
#include "base/json_emitter.hpp"
#include "core/appearance/unicode.hpp"

namespace kalvex::tsa_credential {
namespace {

// The record's JSON text, written into memory reserved for its longest
// escaped form so that no reallocation leaves a copy of the password behind.
SecretBuffer encode_record(std::string_view username, const SecretBuffer& password) {
  json::Emitter out(json::Emitter::Style::Compact);
  out.reserve(6 * (username.size() + password.size()) + 16);
  out.begin_object();
  out.key("u");
  out.string(username);
  out.key("p");
  out.string(password.view());
  out.end_object();
  return SecretBuffer::take(out.take());
}

std::optional<TsaCredential> decode_record(const SecretBuffer& secret) {
  auto value = json::parse_strict(secret.view());
  if (!value || !value->is_object()) return std::nullopt;
  const auto user = value->find("u");
  const auto pass = value->find("p");
  std::optional<TsaCredential> credential;
  if (user != value->end() && pass != value->end() && user->is_string() && pass->is_string()) {
    credential = TsaCredential{user->get<std::string>(),
                               SecretBuffer::take(std::move(pass->get_ref<std::string&>()))};
  }
  // Also runs when the user name is missing or not a string, so the parsed password is wiped even
  // though no credential is returned.
  if (pass != value->end() && pass->is_string()) wipe(pass->get_ref<std::string&>());
  return credential;
}

}  // namespace

SecretBuffer TsaCredential::basic_auth_value() const {
  std::string pair;
  // The exact size is reserved because a reallocation while appending would free a block still
  // holding the password.
  pair.reserve(username.size() + 1 + password.size());
  pair.append(username).append(":").append(password.view());
  std::string encoded = base64::encode(as_bytes(pair));
  wipe(pair);
  std::string value;
  // 6 is the length of "Basic ". For name "a" and password "b" the pair "a:b" encodes to "YTpi",
  // giving 10 bytes.
  value.reserve(6 + encoded.size());
  value.append("Basic ").append(encoded);
  wipe(encoded);
  return SecretBuffer::take(std::move(value));
}

std::string cred_account(std::string_view url) {
  std::string account = "tsa-cred:";
  // Surrounding white space does not matter, but letter case does: two spellings of one URL are
  // two accounts.
  account.append(appearance::trim_white_space(url));
  return account;
}

std::expected<void, std::string> store_credential(const auth::TokenStore& store,
                                                  std::string_view url, std::string_view username,
                                                  const SecretBuffer& password) {
  return store.store_refresh(cred_account(url), encode_record(username, password));
}

std::expected<void, std::string> clear_credential(const auth::TokenStore& store,
                                                  std::string_view url) {
  return store.delete_refresh(cred_account(url));
}

// An error means the store itself failed. No entry and an entry that does not decode both give an
// empty optional, so a caller cannot tell them apart.
std::expected<std::optional<TsaCredential>, std::string> load_credential(
    const auth::TokenStore& store, std::string_view url) {
  auto secret = store.load_refresh(cred_account(url));
  if (!secret) return std::unexpected(std::move(secret.error()));
  if (!*secret) return std::nullopt;
  return decode_record(**secret);
}

std::expected<std::optional<TsaCredential>, std::string> load_credential(std::string_view url) {
  return load_credential(*auth::keyring_store(), url);
}

}  // namespace kalvex::tsa_credential
