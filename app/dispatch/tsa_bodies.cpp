/*
 * Bodies that read the tsa commands' arguments and hand them on. A password is put into a
 * SecretBuffer before the command receives it, while the URL and user name stay ordinary strings.
 * Setting and clearing a credential both use the store from auth::keyring_store(), so a credential
 * is cleared where it was set.
 */
#include "app/auth/startup.hpp"
#include "app/commands/tsa/credential_commands.hpp"
#include "app/commands/tsa/preset_commands.hpp"
#include "app/commands/tsa/test_connection.hpp"
#include "app/dispatch/bodies.hpp"

namespace kalvex::dispatch::bodies {
namespace {

namespace tsa = commands::tsa;

std::string text(const Invocation& in, std::string_view key) { return in.args.text(key).value(); }

}  // namespace

Outcome tsa_presets(Invocation&) { return tsa::tsa_presets(); }
Outcome default_tsa_endpoints(Invocation&) { return tsa::default_tsa_endpoints(); }

Outcome tsa_set_custom_credential(Invocation& in) {
  const SecretBuffer password = SecretBuffer::take(in.args.text("password").value());
  return answer(tsa::tsa_set_custom_credential(*auth::keyring_store(), text(in, "url"),
                                               text(in, "username"), password));
}
Outcome tsa_clear_custom_credential(Invocation& in) {
  return answer(tsa::tsa_clear_custom_credential(*auth::keyring_store(), text(in, "url")));
}

Outcome tsa_test_connection(Invocation& in) {
  std::optional<SecretBuffer> password;
  // The password is optional here, unlike when a credential is set: if none was given it stays
  // nullopt, and the command can tell that apart from a given one.
  if (auto typed = in.args.optional_text("password").value()) {
    password = SecretBuffer::take(std::move(*typed));
  }
  return tsa::tsa_test_connection(text(in, "url"), in.args.optional_text("username").value(),
                                  std::move(password));
}

}  // namespace kalvex::dispatch::bodies
