/*
 * Checks the replies of the time-stamping commands as the page receives them, down to the order of
 * the keys. The preset list is the base: its rows are pinned by position, and the default
 * endpoints are then compared with chosen positions in it. Inserting a preset in the middle
 * therefore shifts the indices used in both tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/dispatch/headless_app.hpp"

namespace kalvex::testing {
namespace {

using Json = HeadlessApp::Json;

// Lists the keys in the order the object iterates them. The comparisons rely on a Json type that
// keeps insertion order; one that sorted its keys would put auth_required before id.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

std::vector<std::string> values_of(const Json& rows, const char* key) {
  std::vector<std::string> values;
  for (const Json& row : rows) values.push_back(row[key].get<std::string>());
  return values;
}

TEST(TsaRows, PresetsGiveTheTwentyOneRowsWithKeysInOrder) {
  HeadlessApp app;
  const Json reply = app.call("tsa_presets");
  ASSERT_TRUE(reply.contains("ok")) << reply.dump();
  const Json& rows = reply["ok"];
  ASSERT_EQ(rows.size(), 21u);
  const std::vector<std::string> ids = {
      "freetsa",     "digicert", "sectigo",   "globalsign", "certum",  "entrust",  "microsoft",
      "quovadis",    "sslcom",   "swisssign", "identrust",  "aimoda",  "comodoca", "wotrus",
      "quovadis_ch", "apple",    "accv",      "aped",       "belgium", "izenpe",   "qtsa_alfasign"};
  EXPECT_EQ(values_of(rows, "id"), ids);
  const std::string note_b = "Genel amaçlı açık TSA. Kimlik gerektirmez.";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Json& row = rows[i];
    EXPECT_EQ(keys_of(row), (std::vector<std::string>{"id", "label", "url", "category", "qualified",
                                                      "auth_required", "note_tr"}));
    // Position carries the meaning here: rows 0 to 15 are free, rows 16 to 20 are qualified, and
    // row 20 alone needs a login.
    const bool qualified = i >= 16;
    EXPECT_EQ(row["category"], qualified ? "qualified" : "free") << i;
    EXPECT_EQ(row["qualified"], qualified) << i;
    EXPECT_EQ(row["auth_required"], i == 20) << i;
    const bool https = i == 0 || i == 11 || i == 13 || i == 17 || i == 20;
    EXPECT_TRUE(row["url"].get<std::string>().starts_with(https ? "https://" : "http://")) << i;
    // Rows 0 and 11 share a different note, compared further down, so this covers 14 of the 16
    // free rows.
    if (i != 0 && i != 11 && i < 16) {
      EXPECT_EQ(row["note_tr"], note_b) << i;
    }
  }
  EXPECT_EQ(
      rows[0].dump(),
      R"({"id":"freetsa","label":"FreeTSA","url":"https://freetsa.org/tsr","category":"free",)"
      R"("qualified":false,"auth_required":false,)"
      R"("note_tr":"Topluluk işletimli ücretsiz TSA. Kimlik gerektirmez."})");
  EXPECT_EQ(rows[11]["note_tr"], rows[0]["note_tr"]);
  EXPECT_EQ(rows[16]["url"], "http://tss.accv.es:8318/tsa");
  for (const std::size_t i : {16, 17, 18}) {
    EXPECT_EQ(rows[i]["note_tr"],
              "AB Güven Listesi'nde nitelikli kamu TSA'sı. Erişim koşulları değişebilir.");
  }
  EXPECT_EQ(rows[19]["note_tr"],
            "AB Güven Listesi'nde nitelikli TSA. Erişim koşulları değişebilir.");
  EXPECT_EQ(rows[20]["label"], "qtsa.eu / AlfaSign (Romanya)");
  EXPECT_EQ(rows[20]["note_tr"],
            "eIDAS nitelikli QTSP (AlfaTrust). Kendi qtsa.eu hesabınızın kullanıcı adı ve "
            "parolasını girmeniz gerekir.");
  EXPECT_TRUE(rows[20]["url"].get<std::string>().ends_with("/TSAServer/get.aspx"));
}

TEST(TsaRows, DefaultEndpointsAreTheFreePlainHttpPresets) {
  HeadlessApp app;
  const Json presets = app.call("tsa_presets")["ok"];
  const Json reply = app.call("default_tsa_endpoints");
  ASSERT_TRUE(reply.contains("ok")) << reply.dump();
  const Json& rows = reply["ok"];
  ASSERT_EQ(rows.size(), 13u);
  std::size_t next = 0;
  // Of the 16 free rows, 0, 11 and 13 use https, which leaves these 13. next walks the endpoint
  // rows while i names the preset, so endpoint 10 is compared with preset 12.
  for (const std::size_t i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15}) {
    const Json& row = rows[next++];
    EXPECT_EQ(keys_of(row), (std::vector<std::string>{"label", "url"}));
    EXPECT_EQ(row["label"], presets[i]["label"]);
    EXPECT_EQ(row["url"], presets[i]["url"]);
  }
}

TEST(TsaRows, TheConnectionTestAnswersItsResultFromATask) {
  HeadlessApp app;
  // An unusable address is a result of the test and not a failed call, so the outer ok stays while
  // the inner one is false. Comparing the dumped text pins the order of the keys as well.
  EXPECT_EQ(app.call("tsa_test_connection", {{"url", "ftp://x"}, {"username", nullptr}}).dump(),
            R"({"ok":{"ok":false,"message_tr":"Geçersiz zaman damgası adresi. http:// veya )"
            R"(https:// ile başlamalı.","code":"TSA_BAD_URL"}})");
  // Without the required url the call is refused while its arguments are read, so the reply is an
  // err and carries no test result.
  EXPECT_EQ(app.call("tsa_test_connection", {{"username", "ali"}}),
            Json({{"err",
                   "invalid args `url` for command `tsa_test_connection`: command "
                   "tsa_test_connection missing required key url"}}));
}

}  // namespace
}  // namespace kalvex::testing
