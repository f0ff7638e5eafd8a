/*
 * Runs the built tool as a process of its own, feeds it lines on standard input and compares the
 * lines it prints, its exit code and the log of what it opened. Each test gets a new fixture and
 * so a new home, which keeps pinned modules and logs from reaching the next test. The output
 * starts with the setup event, so a test that indexes the lines finds its first reply at lines[1].
 * KalvexIpcToken adds a software token for the calls that need a real module.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/file.hpp"
#include "tests/fixtures/softhsm/softhsm_token.hpp"
#include "tests/support/run.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {
namespace {

using Json = nlohmann::ordered_json;

// The macro is a string literal that the compiler joins with the one after it, so it must be
// defined without a trailing slash being needed.
const std::filesystem::path kTool = KALVEX_BIN_DIR "/kalvex-ipc";

// A private home and the two shell hooks' files.
class KalvexIpc : public ::testing::Test {
 protected:
  // Runs the tool on these lines; its stdout lines as JSON.
  std::vector<Json> run_lines(const std::string& input, int expected_exit = 0) {
    // A wrong exit code fails the test yet still returns the lines, with the tool's standard error
    // in the message. Only a run that could not be carried out gives an empty list.
    RunOptions options;
    options.env = {{"HOME", home_.path().string()},
                   {"KALVEX_DIALOG_ANSWERS", answers_.string()},
                   {"KALVEX_OPENER_LOG", opener_log_.string()}};
    options.input = to_bytes(input);
    options.timeout = std::chrono::seconds(60);
    const auto result = run(kTool, {}, options);
    EXPECT_TRUE(result) << result.error();
    if (!result) return {};
    EXPECT_EQ(result->status.code, expected_exit) << result->err;
    std::vector<Json> lines;
    std::istringstream out(result->out);
    // A line that is not JSON makes parse throw, which also fails the test.
    for (std::string line; std::getline(out, line);) lines.push_back(Json::parse(line));
    return lines;
  }

  // Call this before run_lines, as the tool is started and finished in there. One line answers one
  // dialog. ASSERT_TRUE leaves only this helper, so the test itself goes on after a failure.
  void answer_dialogs(const std::string& lines) {
    ASSERT_TRUE(file::write_all(answers_, as_bytes(lines)));
  }

  // A log that cannot be read, as when nothing was opened, counts as empty.
  std::string opener_log() const {
    const auto text = file::read_all(opener_log_);
    return text ? std::string(as_text(*text)) : "";
  }

  // Must stay above the two paths, which are built from it in the order of declaration.
  TempDir home_;
  std::filesystem::path answers_ = home_ / "dialog-answers";
  std::filesystem::path opener_log_ = home_ / "opened";
};

// With no module anywhere the setup step's event comes first.
TEST_F(KalvexIpc, AnswersEachLineInOrderAndEndsWithStdin) {
  // Seven lines give eight, the event and one reply each. [1] is an array, so its error names call
  // 0, while the bare 7 is reported as a line. The first call shows that "args" of an odd type
  // does not hinder a command that takes none.
  const auto lines = run_lines(
      "{\"cmd\":\"app_version\",\"args\":7}\n"
      "[1]\n"
      "7\n"
      "{\"args\":{}}\n"
      "{\"cmd\":\"app_versio\"}\n"
      "{\"cmd\":\"plugin:dialog|open\"}\n"
      "{\"cmd\":\"log_client_error\",\"args\":{\"message\":\"x\",\"line\":-1}}\n");
  const std::vector<Json> expected = {
      {{"event", "show-setup-wizard"}, {"payload", nullptr}},
      {{"ok", "0.3.2"}},
      {{"err", "kalvex-ipc: call 0: the line is not a JSON object"}},
      {{"err", "kalvex-ipc: the line is not a JSON object"}},
      {{"err", "kalvex-ipc: \"cmd\" is missing or not a string"}},
      {{"err", "Command app_versio not found"}},
      {{"err", "Command plugin:dialog|open not allowed by ACL"}},
      {{"err",
        "invalid args `line` for command `log_client_error`: invalid value: integer `-1`, "
        "expected u32"}},
  };
  // Comparing whole vectors also catches surplus lines, and ordered_json compares the order of
  // keys as well.
  EXPECT_EQ(lines, expected);
}

TEST_F(KalvexIpc, ExitAppEndsTheToolAfterItsReply) {
  // Had the second line run, the last reply would be the version and not null. run_lines checks
  // the exit code 0 besides.
  EXPECT_EQ(run_lines("{\"cmd\":\"exit_app\"}\n{\"cmd\":\"app_version\"}\n").back(),
            Json({{"ok", nullptr}}));
}

TEST_F(KalvexIpc, OpensOnlyAllowedLinks) {
  // The four backslashes of the second address are two in the JSON and one in the address itself.
  // Some parsers read that one as a slash and find the host before it, others take the host after
  // the @, so the link has to be refused. The last address has an allowed host but lies outside
  // the driver path, which open_driver_url checks too.
  const auto lines = run_lines(
      "{\"cmd\":\"open_external\",\"args\":{\"url\":\"https://destek.kalvex.com.tr/a\"}}\n"
      "{\"cmd\":\"open_external\",\"args\":{\"url\":\"https://evil.com\\\\@kalvex.com.tr/\"}}\n"
      "{\"cmd\":\"open_driver_url\",\"args\":{\"url\":\"https://kalvex.com.tr/yardim/surucu/"
      "akis\"}}\n"
      "{\"cmd\":\"open_driver_url\",\"args\":{\"url\":\"https://kalvex.com.tr/yardim/\"}}\n");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], Json({{"ok", nullptr}}));
  EXPECT_EQ(lines[2], Json({{"err", "blocked: only https kalvex.com.tr links are allowed"}}));
  EXPECT_EQ(lines[3], Json({{"ok", nullptr}}));
  EXPECT_EQ(lines[4], Json({{"err", "blocked: yalnız /yardim/surucu/ yolu açılabilir"}}));
  // Just the two accepted addresses reach the opener, in the order of the calls.
  EXPECT_EQ(opener_log(),
            "https://destek.kalvex.com.tr/a\nhttps://kalvex.com.tr/yardim/surucu/akis\n");
}

// The calls of one line go out together, each reply tagged with its index
// when it comes (the asynchronous dialog call may answer before or after the
// others); the next line waits for all of them, and a line with one bad call
// sends none of them.
TEST_F(KalvexIpc, SendsAnArrayOfCallsAtOnce) {
  // Six lines come back: the event, three replies to the first array, one error for the second and
  // the version.
  const auto lines = run_lines(
      "[{\"cmd\":\"pick_pkcs11_module\"},{\"cmd\":\"app_version\"},{\"cmd\":\"nope\"}]\n"
      "[{\"cmd\":\"exit_app\"},{\"args\":{}}]\n"
      "{\"cmd\":\"app_version\"}\n");
  ASSERT_EQ(lines.size(), 6u);
  // Takes lines[1] to lines[3] in any order; the "i" in each tells which call it answers.
  EXPECT_THAT(std::vector<Json>(lines.begin() + 1, lines.begin() + 4),
              ::testing::UnorderedElementsAre(Json({{"i", 0}, {"ok", nullptr}}),  // cancelled
                                              Json({{"i", 1}, {"ok", "0.3.2"}}),
                                              Json({{"i", 2}, {"err", "Command nope not found"}})));
  // exit_app at index 0 is a good call, but call 1 has no "cmd", so neither is sent. The version
  // on the next line proves it, as the tool would otherwise have ended.
  EXPECT_EQ(lines[4], Json({{"err", "kalvex-ipc: call 1: \"cmd\" is missing or not a string"}}));
  EXPECT_EQ(lines[5], Json({{"ok", "0.3.2"}}));
}

TEST_F(KalvexIpc, ListsTheNativeMenuBarInOrder) {
  // None of these items has a shortcut, hence the fixed null, and only saving starts out disabled,
  // as no document is open in this run.
  const auto item = [](std::string_view id, std::string_view label, bool enabled = true) {
    return Json({{"id", id}, {"label", label}, {"enabled", enabled}, {"accel", nullptr}});
  };
  // Editing actions carry a name under "edit" and have neither "id" nor "enabled", the shape
  // menu_item_json gives them.
  const auto edit = [](std::string_view action, std::string_view label, std::string_view accel) {
    return Json({{"edit", action}, {"label", label}, {"accel", accel}});
  };
  const Json separator = {{"separator", true}};
  const auto submenu = [](std::string_view title, std::vector<Json> items) {
    return Json({{"title", title}, {"items", std::move(items)}});
  };
  // The braces make a JSON array here, because the elements are objects and not pairs of a key and
  // a value. Order counts at both levels, for submenus and for the items and separators in them.
  const Json expected = {
      submenu("Dosya", {item("dosya.ac", "Aç…"), item("dosya.kaydet", "Kaydet", false), separator,
                        item("dosya.cikis", "Çıkış")}),
      submenu("Düzenle",
              {edit("undo", "Geri Al", "<Control>z"), edit("redo", "Yinele", "<Control><Shift>z"),
               separator, edit("cut", "Kes", "<Control>x"), edit("copy", "Kopyala", "<Control>c"),
               edit("paste", "Yapıştır", "<Control>v"), separator,
               edit("select-all", "Tümünü Seç", "<Control>a")}),
      submenu("İmza", {item("imza.at", "İmza At"), item("imza.toplu", "Toplu İmzala"),
                       item("imza.dogrula", "Belge Doğrula")}),
      submenu("Şablonlar",
              {item("sablonlar.ac", "Şablon Editörü"), item("sablonlar.kisiler", "Kişiler")}),
      submenu("Ayarlar",
              {item("ayarlar.token", "Token"), item("ayarlar.tsa", "TSA"),
               item("ayarlar.dogrulama", "Doğrulama"), item("ayarlar.onbellek", "Önbellek"),
               item("ayarlar.guncelleme", "Güncelleme"), item("ayarlar.genel", "Genel"),
               item("ayarlar.guvenlik", "Güvenlik")}),
      submenu("Yardım", {item("yardim.cihaz_testi", "Cihaz/Token Testi"),
                         item("yardim.surucu_kurulum", "Sürücü Kurulumu"),
                         item("yardim.kilavuz", "Kullanım Kılavuzu"),
                         item("yardim.gunluk", "Günlük Klasörünü Aç"), separator,
                         item("yardim.hakkinda", "Hakkında"),
                         item("yardim.guncelle", "Güncellemeleri Denetle")}),
  };
  const auto lines = run_lines("{\"menu\":null}\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], Json({{"ok", expected}}));
}

// Each click as a user would make it: the page's event, the opener, or
// nothing (a disabled or unknown item, an editing action's name); the exit
// item ends the tool with 0 after its reply, without an event.
TEST_F(KalvexIpc, ClickingAMenuItemDoesWhatItSays) {
  // A click without an event is expected to print its {"ok":null} and nothing else.
  struct Click {
    std::string id;
    std::optional<std::string> event;
  };
  // An event is named after its item, with "menu:" in front and the dot turned into an underscore:
  // "imza.at" gives "menu:imza_at". The exit item has to stay last, since nothing after it is run.
  const std::vector<Click> clicks = {
      {"dosya.ac", "menu:dosya_ac"},
      {"dosya.kaydet", std::nullopt},
      {"imza.at", "menu:imza_at"},
      {"imza.toplu", "menu:imza_toplu"},
      {"imza.dogrula", "menu:imza_dogrula"},
      {"sablonlar.ac", "menu:sablonlar_ac"},
      {"sablonlar.kisiler", "menu:sablonlar_kisiler"},
      {"ayarlar.token", "menu:ayarlar_token"},
      {"ayarlar.tsa", "menu:ayarlar_tsa"},
      {"ayarlar.dogrulama", "menu:ayarlar_dogrulama"},
      {"ayarlar.onbellek", "menu:ayarlar_onbellek"},
      {"ayarlar.guncelleme", "menu:ayarlar_guncelleme"},
      {"ayarlar.genel", "menu:ayarlar_genel"},
      {"ayarlar.guvenlik", "menu:ayarlar_guvenlik"},
      {"yardim.cihaz_testi", "menu:yardim_cihaz_testi"},
      {"yardim.surucu_kurulum", "menu:yardim_surucu_kurulum"},
      {"yardim.kilavuz", std::nullopt},
      {"yardim.gunluk", std::nullopt},
      {"yardim.hakkinda", "menu:yardim_hakkinda"},
      {"yardim.guncelle", "menu:yardim_guncelle"},
      {"copy", std::nullopt},
      {"yok.boyle", std::nullopt},
      {"dosya.cikis", std::nullopt},
  };
  std::string input;
  // The setup event comes first, then for each click its event, if it has one, and its reply. The
  // 23 clicks, 17 of them with an event, make 1 + 17 + 23 = 41 lines.
  std::vector<Json> expected = {{{"event", "show-setup-wizard"}, {"payload", nullptr}}};
  for (const Click& click : clicks) {
    input += Json({{"menu", click.id}}).dump() + "\n";
    if (click.event) expected.push_back({{"event", *click.event}, {"payload", nullptr}});
    expected.push_back({{"ok", nullptr}});
  }
  input += "{\"cmd\":\"app_version\"}\n";  // never run: the tool has ended
  EXPECT_EQ(run_lines(input), expected);
  // The guide and the log folder print no event; their effect is seen only here, in the order they
  // were clicked.
  EXPECT_EQ(opener_log(),
            "https://kalvex.com.tr/yardim\n" + (home_ / ".kalvex-qes/logs").string() + "\n");
}

// Gives each test a token of its own. A failed ASSERT in SetUp keeps the test body from running,
// so the body can use token_ without checking it.
class KalvexIpcToken : public KalvexIpc {
 protected:
  void SetUp() override {
    auto made = SoftHsmToken::create();
    ASSERT_TRUE(made) << made.error();
    token_ = std::move(*made);
  }
  std::unique_ptr<SoftHsmToken> token_;
};

// The page picks the module (the dialog hook answers), pins it, and the token
// worker then lists the token's certificates through the pinned module.
TEST_F(KalvexIpcToken, PicksPinsAndListsTheTokensCertificates) {
  const std::string module = token_->module().string();
  // The first line answers the first pick and "cancel" the second. Setting a path opens no dialog
  // and uses up no answer.
  answer_dialogs(module + "\ncancel\n");
  // The path is pasted into the JSON text unescaped, so it must not contain quotes or backslashes.
  const auto lines =
      run_lines("{\"cmd\":\"set_manual_module_path\",\"args\":{\"path\":\"" + module + "\"}}\n" +
                "{\"cmd\":\"pick_pkcs11_module\"}\n" +
                "{\"cmd\":\"set_manual_module_path\",\"args\":{\"path\":\"" + module + "\"}}\n" +
                "{\"cmd\":\"list_certificates\"}\n" + "{\"cmd\":\"pick_pkcs11_module\"}\n");
  ASSERT_EQ(lines.size(), 6u);
  // The same path is refused before the pick and accepted after it, so the order of these calls is
  // the point of the test. The refusal is an "ok" reply with a kind of its own, not an "err".
  EXPECT_EQ(lines[1],
            Json({{"ok",
                   {{"kind", "rejectedPath"},
                    {"message", "Kart yazılımı dosyasını seçme penceresinden seçin."}}}}));
  EXPECT_EQ(lines[2], Json({{"ok", module}}));
  const Json& pinned = lines[3]["ok"];
  ASSERT_EQ(pinned["kind"], "ok") << lines[3];
  const Json& listed = lines[4]["ok"];
  ASSERT_TRUE(listed.is_array()) << lines[4];
  // Equal sizes make the indexing below valid for both lists, and the check for an empty one keeps
  // the loop from passing without comparing anything.
  ASSERT_EQ(listed.size(), pinned["certs"].size());
  ASSERT_FALSE(listed.empty());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    // Compared by index, so both lists must also hold the certificates in the same order.
    EXPECT_EQ(listed[i]["thumbprint"], pinned["certs"][i]["thumbprint"]);
    EXPECT_FALSE(listed[i]["subject_cn"].get<std::string>().empty());
  }
  EXPECT_EQ(lines[5], Json({{"ok", nullptr}}));  // the second dialog was cancelled
}

}  // namespace
}  // namespace kalvex::testing
