// bulk_sign's token side through kalvex-ipc, on the fake PKCS#11 module
// (which SoftHSM cannot stand in for: PIN counters, locks, its call log)
// behind the real sign-worker: the PIN gate, one login per run, and a logout
// after every way a run can end, the application's death included.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "base/file.hpp"
#include "tests/tools/kalvex-ipc/bulk_session.hpp"
#include "tests/tools/kalvex-ipc/ipc_process.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

class BulkOnFakeToken : public BulkIpcTest {
 protected:
  void SetUp() override {
    BulkIpcTest::SetUp();
    if (HasFatalFailure()) return;
    files_ = {add_pdf("a.pdf"), add_pdf("b.pdf", "rotated.pdf"), add_pdf("c.pdf")};
  }

  // The fake module in the token's place, its calls logged.
  Env token(Env knobs = {}) const {
    knobs.emplace_back("FAKE_P11_CALL_LOG", call_log().string());
    return fake_module(knobs);
  }
  Json run_on_fake(const std::vector<fs::path>& files, const Json& changes = {}) const {
    return bulk_sign(files, changes, fake_module_thumbprint());
  }
  // A running kalvex-ipc on the fake module, signed in.
  std::unique_ptr<IpcProcess> started(Env knobs = {}) const {
    auto app = std::make_unique<IpcProcess>(environment(token(std::move(knobs))));
    app->send(ipc_call("auth_login",
                       {{"email", kEmail}, {"password", kPassword}, {"rememberDevice", false}}));
    return app;
  }
  fs::path call_log() const { return home() / "p11-calls.log"; }
  // How many lines of the fake's call log begin with `call`.
  int calls(std::string_view call) const {
    std::istringstream log(read_text(call_log()));
    int count = 0;
    for (std::string line; std::getline(log, line);) count += line.starts_with(call);
    return count;
  }

  std::vector<fs::path> files_;
};

Json aborted(std::string_view code, std::string_view reason, int done) {
  return {{"type", "batch_aborted"}, {"code", code}, {"reason_tr", reason}, {"done", done}};
}

Json gate(std::string_view name, Json hint) {
  return {{"type", "pin_gate"}, {"gate", name}, {"remaining_hint", std::move(hint)}};
}

// The gate read before the run and again before each file; a stop before
// `begin` never logs in, a stop after it logs out.
TEST_F(BulkOnFakeToken, ThePinGateStopsOrGoesAsTheTokensCountersSay) {
  constexpr std::string_view kFinal = "Son PIN denemesi, onay gerekiyor";
  struct Case {
    std::string name;
    Env flags;
    bool confirm_final_try;
    Json gate_event;
    std::vector<std::string> types;
    Json last;  // the last event
    int logins, logouts;
  };
  const std::vector<std::string> signs_all = {"started",        "pin_gate",       "file_started",
                                              "file_succeeded", "file_started",   "file_succeeded",
                                              "file_started",   "file_succeeded", "finished"};
  const Case cases[] = {
      {"locked",
       {{"FAKE_P11_TOKEN_FLAGS", "locked"}},
       true,
       gate("locked_refuse", 0),
       {"started", "pin_gate", "batch_aborted"},
       aborted("TOKEN_KILITLI", "Token kilitli, ESHS'nizden PUK ile açın", 0),
       0,
       0},
      {"final try, not confirmed",
       {{"FAKE_P11_TOKEN_FLAGS", "final_try"}},
       false,
       gate("hard_stop_final_try", 1),
       {"started", "pin_gate", "batch_aborted"},
       aborted("SON_DENEME_ONAY_GEREKLI", kFinal, 0),
       0,
       0},
      // Confirmed, the run logs in, which resets the card's counters, and
      // the re-read before each file finds them cleared.
      {"final try, confirmed",
       {{"FAKE_P11_TOKEN_FLAGS", "final_try"}, {"FAKE_P11_FLAGS_AFTER", "C_Login rv=0:1="}},
       true,
       gate("hard_stop_final_try", 1),
       signs_all,
       Json(),
       1,
       1},
      // A token still at its final try after the login: the module's vendor
      // is not one whose counters are read only once, so the re-read before
      // file 1 stops the run.
      {"final try, confirmed, the counter kept after the login",
       {{"FAKE_P11_TOKEN_FLAGS", "final_try"}},
       true,
       gate("hard_stop_final_try", 1),
       {"started", "pin_gate", "file_started", "batch_aborted"},
       aborted("SON_DENEME_ONAY_GEREKLI", kFinal, 0),
       1,
       1},
      {"final try after the first signature",
       {{"FAKE_P11_FLAGS_AFTER", "C_Sign:1=final_try"}},
       false,
       gate("ok", nullptr),
       {"started", "pin_gate", "file_started", "file_succeeded", "file_started", "batch_aborted"},
       aborted("SON_DENEME_ONAY_GEREKLI", kFinal, 1),
       1,
       1},
      {"count low",
       {{"FAKE_P11_TOKEN_FLAGS", "count_low"}},
       false,
       gate("warn_low", nullptr),
       signs_all,
       Json(),
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(call_log());
    const auto results = per_call(run_signed_in(
        {run_on_fake(files_, {{"confirm_final_try", c.confirm_final_try}})}, token(c.flags)));
    ASSERT_EQ(results.size(), 1u);
    const auto& events = results.back().messages;
    EXPECT_EQ(event_types(events), c.types);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[1], c.gate_event);
    if (!c.last.is_null()) {
      EXPECT_EQ(events.back(), c.last);
    }
    EXPECT_EQ(results.back().reply["ok"]["aborted_code"],
              c.last.is_null() ? Json() : c.last["code"]);
    EXPECT_EQ(calls("C_Login"), c.logins);
    EXPECT_EQ(calls("C_Logout"), c.logouts);
    EXPECT_EQ(calls("C_Sign"), std::ranges::count(c.types, "file_succeeded"));
  }
}

// Two runs in one process: each logs in once for all its files and out at its end.
TEST_F(BulkOnFakeToken, EachRunLogsInOnceAndOutAtItsEnd) {
  const auto results = per_call(run_signed_in({run_on_fake(files_), run_on_fake(files_)}, token()));
  ASSERT_EQ(results.size(), 2u);
  for (const auto& run : results) EXPECT_EQ(run.reply["ok"]["ok"], 3);
  std::vector<std::string> session;
  std::istringstream log(read_text(call_log()));
  for (std::string line; std::getline(log, line);) {
    if (line.starts_with("C_Login") || line.starts_with("C_Sign ") || line == "C_Logout") {
      session.push_back(line.substr(0, line.find(' ')));
    }
  }
  const std::vector<std::string> one_run = {"C_Login", "C_Sign", "C_Sign", "C_Sign", "C_Logout"};
  std::vector<std::string> two_runs = one_run;
  two_runs.insert(two_runs.end(), one_run.begin(), one_run.end());
  EXPECT_EQ(session, two_runs);
}

// A cancel sent while file 2 signs: the run ends after that file with
// `finished`, and the session is logged out.
TEST_F(BulkOnFakeToken, ACancelDuringTheRunFinishesItAfterTheFileBeingSigned) {
  const auto app = started({{"FAKE_P11_SIGN_DELAY_MS", "800"}});
  Json run = run_on_fake(files_);
  run["wait"] = false;
  app->send(run);
  app->read_until([](const Json& line) {
    return line.contains("message") && line["message"]["type"] == "file_started" &&
           line["message"]["index"] == 1;
  });
  app->send(ipc_call("bulk_cancel"));
  const auto rest = per_call(app->finish());
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].reply, (Json{{"ok", nullptr}}));
  EXPECT_EQ(event_types(rest[1].messages),
            (std::vector<std::string>{"file_succeeded", "finished"}));
  const Json summary = rest[1].reply["ok"];
  EXPECT_EQ(summary["ok"], 2);
  EXPECT_EQ(summary["aborted_code"], nullptr);
  EXPECT_EQ(calls("C_Sign"), 2);
  EXPECT_EQ(calls("C_Logout"), 1);
}

// The application killed while a file signs: the sign-worker finds its input
// closed, logs out and finalises on its own.
TEST_F(BulkOnFakeToken, AKilledApplicationLeavesNoLoggedInSession) {
  const auto app = started({{"FAKE_P11_SIGN_DELAY_MS", "800"}});
  app->send(run_on_fake(files_));
  app->read_until([](const Json& line) {
    return line.contains("message") && line["message"]["type"] == "file_started";
  });
  app->kill_application();
  EXPECT_EQ(calls("C_Login"), 1);
  for (int waited = 0; waited < 100 && calls("C_Finalize") == 0; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(calls("C_Logout"), 1) << read_text(call_log());
  EXPECT_GE(calls("C_Finalize"), 1);
}

// The state of the token the certificates were listed from.
TEST_F(BulkOnFakeToken, PinStatusNamesTheTokensState) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "ok"},
      {"count_low", "warn_low"},
      {"final_try", "hard_stop_final_try"},
      {"count_low,final_try", "hard_stop_final_try"},
      {"locked,final_try", "locked_refuse"},
      {"0x01000000", "locked_refuse"},
  };
  for (const auto& [flags, answer] : cases) {
    const auto results =
        per_call(run_signed_in({ipc_call("list_certificates"), ipc_call("bulk_pin_status")},
                               token({{"FAKE_P11_TOKEN_FLAGS", flags}})));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results.back().reply, (Json{{"ok", answer}})) << flags;
  }
}

// What a run produced can be shown: an output, its folder, the report and
// a failure folder, each given to the opener as its one argument; a source
// the run only read is not.
TEST_F(BulkOnFakeToken, RevealOpensOnlyWhatTheRunProduced) {
  const fs::path broken = docs() / "bozuk.pdf";
  ASSERT_TRUE(file::write_all(broken, as_bytes("%PDF-1.7 bozuk")));
  const auto app = started();
  app->send(run_on_fake({files_[0], broken}));
  const auto run = per_call(app->read_until([](const Json& line) {
    return line.contains("ok") && line["ok"].is_object() && line["ok"].contains("error_dirs");
  }));
  ASSERT_EQ(run.size(), 2u);
  const Json summary = run.back().reply["ok"];
  ASSERT_EQ(summary["error_dirs"].size(), 1u) << summary.dump();
  std::string output;
  for (const Json& m : run.back().messages) {
    if (m["type"] == "file_succeeded") output = m["output"];
  }
  ASSERT_FALSE(output.empty());
  const std::vector<std::string> produced = {output, fs::path(output).parent_path().string(),
                                             summary["report_path"], summary["error_dirs"][0]};
  for (const std::string& path : produced) app->send(ipc_call("bulk_reveal", {{"path", path}}));
  app->send(ipc_call("bulk_reveal", {{"path", files_[0].string()}}));
  const auto replies = per_call(app->finish());
  ASSERT_EQ(replies.size(), produced.size() + 1);
  for (std::size_t i = 0; i < produced.size(); ++i) {
    EXPECT_EQ(replies[i].reply, (Json{{"ok", nullptr}})) << produced[i];
  }
  EXPECT_EQ(replies.back().reply,
            (Json{{"err", "Klasör açılamadı. Yolu dosya yöneticisinde açın."}}));
  std::string opened;
  for (const std::string& path : produced) opened += path + "\n";
  EXPECT_EQ(read_text(home() / "opened"), opened);
}

// A later run is the current one: the earlier run's output is refused, its own is shown.
TEST_F(BulkOnFakeToken, RevealForgetsWhatAnEarlierRunProduced) {
  const auto app = started();
  const auto output_of = [&app](const fs::path& file, const Json& run) {
    app->send(run);
    const auto lines = per_call(app->read_until([](const Json& line) {
      return line.contains("ok") && line["ok"].is_object() && line["ok"].contains("error_dirs");
    }));
    for (const Json& m : lines.back().messages) {
      if (m["type"] == "file_succeeded") return m["output"].get<std::string>();
    }
    ADD_FAILURE() << file;
    return std::string();
  };
  const std::string first = output_of(files_[0], run_on_fake({files_[0]}));
  const std::string second = output_of(files_[2], run_on_fake({files_[2]}));
  app->send(ipc_call("bulk_reveal", {{"path", first}}));
  app->send(ipc_call("bulk_reveal", {{"path", second}}));
  const auto replies = per_call(app->finish());
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].reply, (Json{{"err", "Klasör açılamadı. Yolu dosya yöneticisinde açın."}}));
  EXPECT_EQ(replies[1].reply, (Json{{"ok", nullptr}}));
  EXPECT_EQ(read_text(home() / "opened"), second + "\n");
}

}  // namespace
}  // namespace kalvex::testing
