/*
 * Tries a timestamp server with the values given by running a real exchange, and reports the
 * outcome as JSON. A failure is a normal result here: the error's text and code are copied into
 * the same keys a success fills.
 */
#include "app/commands/tsa/test_connection.hpp"

#include "core/appearance/unicode.hpp"

namespace kalvex::commands::tsa {

shell::Json tsa_test_connection(std::string_view url, const std::optional<std::string>& username,
                                std::optional<SecretBuffer> password,
                                const tsa_direct::DirectSettings& settings) {
  std::optional<tsa_credential::TsaCredential> credential;
  // Blankness only decides whether credentials are sent; the name itself goes out untrimmed. A
  // password without a user name is dropped, and a name without a password goes with an empty one.
  if (username && !appearance::is_blank(*username)) {
    credential =
        tsa_credential::TsaCredential{*username, password ? std::move(*password) : SecretBuffer()};
  }
  const auto reply = tsa_direct::fetch_direct_tsr(url, as_bytes("kalvex-tsa-baglanti-testi"),
                                                  credential, settings);
  shell::Json result = shell::Json::object();
  result["ok"] = reply.has_value();
  if (reply) {
    result["message_tr"] = "Bağlantı başarılı. Zaman damgası sunucusu geçerli bir yanıt verdi.";
    result["code"] = nullptr;
  } else {
    result["message_tr"] = reply.error().message_tr;
    result["code"] = reply.error().code;
  }
  return result;
}

}  // namespace kalvex::commands::tsa
