/*
 * Maps failures of the organisation service to a Turkish sentence and an optional code.
 * from_status weighs the HTTP status and the service's code in one ordered chain, the other
 * factories give fixed results that need no status, and to_json shapes an error for the page.
 */
#include "app/commands/org/org_error.hpp"

#include "app/build_settings/build_settings.hpp"

namespace kalvex::commands::org {

OrgApiError OrgApiError::from_status(std::uint16_t status, std::optional<std::string> code) {
  // False whenever the code is absent, so such a reply is judged by its status alone.
  const auto is = [&](std::string_view known) { return code && *code == known; };
  std::string message;
  // The order of the tests matters. A 403 with INSUFFICIENT_ROLE_TO_INVITE gets the owner sentence
  // here, while a 403 with an unknown code falls through to the administrator sentence. A 404 is
  // tested before the membership text and wins over it.
  if (is("INVITE_NO_CONTACT")) {
    message = "E-posta veya telefon girilmelidir.";
  } else if (is("INVITE_ACK_REQUIRED")) {
    message = "Davet için aydınlatma onayı gereklidir.";
  } else if (is("INSUFFICIENT_ROLE_TO_INVITE")) {
    message = "Bu role davet göndermek için organizasyon sahibi olmalısınız.";
  } else if (status == 404) {
    message = "Organizasyon bulunamadı veya erişiminiz yok.";
  } else if (is("User is already a member of this organization")) {
    message = "Bu kişi zaten organizasyon üyesi.";
  } else if (status == 403) {
    message = "Bu işlem için organizasyon yöneticisi olmalısınız.";
  } else if (status == 423) {
    message =
        "Hesap kurulumunuz tamamlanmadığı için organizasyon bilgileri görüntülenemiyor. "
        "Kurulumu " +
        std::string(build_settings::kAccountWebUrl) + " üzerinden tamamlayın.";
  } else {
    message = "İşlem tamamlanamadı. Lütfen tekrar deneyin.";
  }
  // The code is kept even when no branch knew it. It is moved only here because the tests above
  // still read it.
  return {std::move(message), std::move(code)};
}

OrgApiError OrgApiError::network() {
  return {"Sunucuya ulaşılamadı. Bağlantınızı kontrol edin.", std::nullopt};
}

OrgApiError OrgApiError::session() {
  return {"Oturum süresi doldu. Lütfen tekrar giriş yapın.", "SESSION_EXPIRED"};
}

OrgApiError OrgApiError::malformed() { return {"Sunucu yanıtı çözümlenemedi.", "MALFORMED"}; }

nlohmann::ordered_json to_json(const OrgApiError& error) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["message_tr"] = error.message_tr;
  out["code"] = error.code ? nlohmann::ordered_json(*error.code) : nlohmann::ordered_json(nullptr);
  return out;
}

}  // namespace kalvex::commands::org
