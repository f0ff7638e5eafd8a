/*
 * Builds the fixed list of timestamp authorities through two helpers that set the category flags,
 * so that an entry states only its texts and, where needed, its login demand. The texts are views
 * of string literals, which live as long as the program, so a returned list can be copied and kept
 * freely.
 */
#include "app/tsa_config/presets.hpp"

namespace kalvex::tsa_config {
namespace {

constexpr std::string_view kCommunityFree = "Topluluk işletimli ücretsiz TSA. Kimlik gerektirmez.";
constexpr std::string_view kPublicFree = "Genel amaçlı açık TSA. Kimlik gerektirmez.";
// Says that a public body runs the authority; kEuQualified below is the same note without that
// claim.
constexpr std::string_view kEuPublicQualified =
    "AB Güven Listesi'nde nitelikli kamu TSA'sı. Erişim koşulları değişebilir.";
constexpr std::string_view kEuQualified =
    "AB Güven Listesi'nde nitelikli TSA. Erişim koşulları değişebilir.";
// Tells the user to enter the name and password of their own account, so it belongs with an entry
// whose auth_required is true.
constexpr std::string_view kAlfaSignNote =
    "eIDAS nitelikli QTSP (AlfaTrust). Kendi qtsa.eu hesabınızın kullanıcı adı ve parolasını "
    "girmeniz gerekir.";

TsaPreset free_tsa(std::string_view id, std::string_view label, std::string_view url,
                   std::string_view note) {
  // The values are positional: the three flags are category_qualified, qualified and
  // auth_required, in the order TsaPreset declares them. Reordering those fields would change
  // their meaning here without a compile error.
  return {id, label, url, note, false, false, false};
}

// Sets both qualified flags together. With the default the flags come out as true, true, false;
// the last entry of the list passes true and gets true, true, true.
TsaPreset qualified_tsa(std::string_view id, std::string_view label, std::string_view url,
                        std::string_view note, bool auth_required = false) {
  return {id, label, url, note, true, true, auth_required};
}

}  // namespace

// Sixteen free entries come first, then five qualified ones. An id must stay distinct even where
// two entries share a host, because it identifies the user's choice. An entry with auth_required
// needs an https address, as passwords go to no other kind.
std::vector<TsaPreset> preset_tsas() {
  return {
      free_tsa("freetsa", "FreeTSA", "https://freetsa.org/tsr", kCommunityFree),
      free_tsa("digicert", "DigiCert", "http://timestamp.digicert.com", kPublicFree),
      free_tsa("sectigo", "Sectigo", "http://timestamp.sectigo.com", kPublicFree),
      free_tsa("globalsign", "GlobalSign", "http://timestamp.globalsign.com/tsa/r6advanced1",
               kPublicFree),
      free_tsa("certum", "Certum", "http://time.certum.pl", kPublicFree),
      free_tsa("entrust", "Entrust", "http://timestamp.entrust.net/TSS/RFC3161sha2TS", kPublicFree),
      free_tsa("microsoft", "Microsoft Azure", "http://timestamp.acs.microsoft.com", kPublicFree),
      free_tsa("quovadis", "QuoVadis", "http://ts.quovadisglobal.com/eu", kPublicFree),
      free_tsa("sslcom", "SSL.com", "http://ts.ssl.com", kPublicFree),
      free_tsa("swisssign", "SwissSign", "http://tsa.swisssign.net", kPublicFree),
      free_tsa("identrust", "IdenTrust", "http://timestamp.identrust.com", kPublicFree),
      free_tsa("aimoda", "ai.moda", "https://rfc3161.ai.moda", kCommunityFree),
      free_tsa("comodoca", "Comodo/Sectigo (comodoca)", "http://timestamp.comodoca.com",
               kPublicFree),
      free_tsa("wotrus", "WoTrus", "https://tsa.wotrus.com", kPublicFree),
      free_tsa("quovadis_ch", "QuoVadis (İsviçre)", "http://ts.quovadisglobal.com/ch", kPublicFree),
      free_tsa("apple", "Apple", "http://timestamp.apple.com/ts01", kPublicFree),
      qualified_tsa("accv", "ACCV (İspanya)", "http://tss.accv.es:8318/tsa", kEuPublicQualified),
      qualified_tsa("aped", "APED (Yunanistan)", "https://timestamp.aped.gov.gr/qtss",
                    kEuPublicQualified),
      qualified_tsa("belgium", "Belçika Devleti", "http://tsa.belgium.be/connect",
                    kEuPublicQualified),
      qualified_tsa("izenpe", "Izenpe (İspanya)", "http://tsa.izenpe.com", kEuQualified),
      qualified_tsa("qtsa_alfasign", "qtsa.eu / AlfaSign (Romanya)",
                    "https://qtsa.eu/TSAServer/get.aspx", kAlfaSignNote, true),
  };
}

}  // namespace kalvex::tsa_config
