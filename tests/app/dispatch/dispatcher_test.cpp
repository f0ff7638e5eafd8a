/*
 * Checks what the page gets back when a call is refused for its origin, its name or its arguments,
 * and what changes in the shell and the app state when a body does run. Calls go through
 * HeadlessApp, which turns the reply message into an ok or err object that the expected values are
 * built to match. Some tests also look for effects, such as an opened address or a shown window,
 * that a refused call must not leave behind.
 */
#include "app/dispatch/dispatcher.hpp"

#include <gtest/gtest.h>

#include "tests/app/dispatch/headless_app.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {
namespace {

using Json = shell::Json;

Json ok(Json value) { return {{"ok", std::move(value)}}; }
Json err(Json value) { return {{"err", std::move(value)}}; }

// Puts the fixed refusal text around a reason, so the cases state just the parts that vary. The
// wording is compared exactly, backquotes included.
std::string invalid(std::string_view key, std::string_view cmd, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(cmd) +
         "`: " + std::string(reason);
}

TEST(Dispatcher, ReadsArgumentsByTheTableBeforeAnyBodyRuns) {
  struct Case {
    std::string cmd;
    Json args;
    Json reply;
  };
  // A u32 ends at 4294967295, so 4294967296 is refused, as are a negative, a fraction and a
  // numeric string. Null is a type error for the required consent but accepted for the optional
  // limit. Keys the table does not list are ignored, and app_version, which takes no arguments,
  // accepts a payload that is no object. Given both an empty request and a malformed channel,
  // sign_pdf reports the channel, so that check comes before the record's missing fields are
  // reported.
  const Case cases[] = {
      {"log_client_error", Json::object(),
       err(invalid("message", "log_client_error",
                   "command log_client_error missing required key message"))},
      {"telemetry_set_consent",
       {{"consent", nullptr}},
       err(invalid("consent", "telemetry_set_consent", "invalid type: null, expected a boolean"))},
      {"telemetry_set_consent",
       {{"consent", "yes"}},
       err(invalid("consent", "telemetry_set_consent",
                   "invalid type: string \"yes\", expected a boolean"))},
      {"profile_recent_activity",
       {{"limit", -1}},
       err(invalid("limit", "profile_recent_activity",
                   "invalid value: integer `-1`, expected u32"))},
      {"profile_recent_activity",
       {{"limit", 3.5}},
       err(invalid("limit", "profile_recent_activity",
                   "invalid type: floating point `3.5`, expected u32"))},
      {"profile_recent_activity",
       {{"limit", 4294967296}},
       err(invalid("limit", "profile_recent_activity",
                   "invalid value: integer `4294967296`, expected u32"))},
      {"profile_recent_activity",
       {{"limit", "5"}},
       err(invalid("limit", "profile_recent_activity",
                   "invalid type: string \"5\", expected u32"))},
      // Read as given, or as absent: the body runs, on a data directory without a log.
      {"profile_recent_activity", {{"limit", 4294967295}}, ok(Json::array())},
      {"profile_recent_activity", {{"limit", nullptr}}, ok(Json::array())},
      {"profile_recent_activity", Json::object(), ok(Json::array())},
      {"auth_login",
       {{"email", "a"}, {"password", "p"}, {"rememberMe", true}},
       err(invalid("rememberDevice", "auth_login",
                   "command auth_login missing required key rememberDevice"))},
      {"verify_document", Json::object(), ok(nullptr)},  // the dialog cancelled
      {"bulk_scan",
       {{"paths", Json::array({"a", 1})}},
       err(invalid("paths", "bulk_scan", "invalid type: integer `1`, expected a string"))},
      {"sign_pdf",
       {{"request", Json::object()}, {"progress", "__CHANNEL__:3"}},
       err(invalid("request", "sign_pdf", "missing field `pdf_path`"))},
      {"sign_pdf",
       {{"request", "x"}, {"progress", "__CHANNEL__:3"}},
       err(invalid("request", "sign_pdf", "invalid type: string \"x\", expected a map"))},
      {"sign_pdf",
       {{"request", Json::object()}, {"progress", "__CHANNEL__:x"}},
       err(invalid("progress", "sign_pdf",
                   "invalid type: string \"__CHANNEL__:x\", expected a string in the form "
                   "`__CHANNEL__:<id>`"))},
      {"log_client_error", {{"message", "m"}, {"unknown", true}}, ok(nullptr)},
      {"app_version", 5, ok("0.3.2")},
      {"app_version", Json::array({1}), ok("0.3.2")},
      {"app_version", {{"extra", 1}}, ok("0.3.2")},
  };
  // Some cases do run their body, so HOME points to a fresh folder before the app is built. The
  // empty activity lists expected above depend on it.
  TempDir home("home");
  EnvOverrides env;
  env.set("HOME", home.path().string());
  HeadlessApp app;
  for (const auto& c : cases) {
    EXPECT_EQ(app.call(c.cmd, c.args), c.reply) << c.cmd << " " << c.args.dump();
  }

  // A bad argument stops the call before its body: nothing was opened.
  EXPECT_EQ(app.call("open_external", {{"url", 5}}),
            err(invalid("url", "open_external", "invalid type: integer `5`, expected a string")));
  EXPECT_TRUE(app.shell().opened().empty());
}

TEST(Dispatcher, RejectsNamesNotInTheTableWithoutEffect) {
  HeadlessApp app;
  for (const std::string name : {"App_ready", "app_read", "app_readyy", "app_ready "}) {
    EXPECT_EQ(app.call(name), err("Command " + name + " not found"));
  }
  // A call that reached app_ready would have set this flag and shown main, so both must be
  // untouched after the near-miss names.
  EXPECT_FALSE(app.state().app_ready);
  EXPECT_FALSE(app.shell().window("main")->visible);
}

TEST(Dispatcher, AdmitsCommandsFromOurPagesInBothWindowsOnly) {
  HeadlessApp app;
  EXPECT_EQ(app.call("app_version", Json::object(), "splash"), ok("0.3.2"));
  // Passing false makes the page in main count as foreign, so the call that just succeeded from
  // the splash is refused from here.
  app.shell().load_page("main", false);
  EXPECT_EQ(app.call("app_version"), err("Command app_version not allowed by ACL"));
}

TEST(Dispatcher, AppReadyShowsMainAndClosesTheSplash) {
  HeadlessApp app;
  // Closing the splash by itself leaves main hidden; showing main is left to the two commands
  // below.
  EXPECT_EQ(app.call("close_splash"), ok(nullptr));
  EXPECT_FALSE(app.shell().window("splash")->open);
  EXPECT_FALSE(app.shell().window("main")->visible);

  for (const auto cmd : {"force_show", "app_ready"}) {  // the second only re-focuses main
    EXPECT_EQ(app.call(cmd), ok(nullptr));
    EXPECT_TRUE(app.state().app_ready);
    const auto main = app.shell().window("main");
    EXPECT_TRUE(main->visible && main->focused);
  }
}

TEST(Dispatcher, AnswersAsyncCommandsFromATask) {
  HeadlessApp app;
  EXPECT_EQ(app.call("host_platform"), ok({{"os", "linux"}, {"arch", "x86_64"}}));
  // There is no updater in this process, so the async row answers with its error text.
  // host_platform above is a sync row; the helper waits for either reply in the same way.
  EXPECT_EQ(app.call("install_update"),
            err("Güncelleyici başlatılamadı (bu süreçte güncelleyici yok)."));
}

// A PIN or a password stays in the call's payload only while the call runs,
// whether its body ran or its arguments were refused.
TEST(Dispatcher, WipesThePayloadsTextsOnceTheCallIsAnswered) {
  HeadlessApp app;
  std::vector<Json> payloads;
  // Replaces the handler that HeadlessApp installed with one that runs the same dispatch and then
  // copies the arguments. Both commands used here are sync rows, so their bodies are over by the
  // time of the copy.
  app.shell().views().set_command_handler([&](shell::Call& call) {
    const bool handled = dispatch::dispatch_command(app.app(), call);
    payloads.push_back(call.args);
    return handled;
  });
  app.call("tsa_set_custom_credential", {{"url", 5}, {"username", "ad"}, {"password", "gizli"}});
  app.call("trust_root_remove", {{"fileName", "../gizli"}});
  ASSERT_EQ(payloads.size(), 2u);
  // The url stays the number 5, since it is texts that are emptied. The username and password are
  // wiped although the call was refused for its url.
  EXPECT_EQ(payloads[0], Json({{"url", 5}, {"username", ""}, {"password", ""}}));
  EXPECT_EQ(payloads[1], Json({{"fileName", ""}}));
}

// A file that states no size and never ends is refused at the read cap; the
// page gets the command's Turkish text, never a library's English one.
TEST(Dispatcher, AFileWithoutEndGivesTheCommandsOwnText) {
  HeadlessApp app;
  const Json reply = app.call("verify_document", {{"path", "/proc/self/pagemap"}});
  // The kernel refuses a read of the odd byte past the cap, or gives it.
  EXPECT_TRUE(reply == err("Dosya okunamadı. Lütfen tekrar deneyin.") ||
              reply == err("Dosya çok büyük. En fazla 256 MB boyutunda dosyalar doğrulanabilir."))
      << reply.dump();
}

}  // namespace
}  // namespace kalvex::testing
