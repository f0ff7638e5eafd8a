// The PIN rows of sign_pdf through kalvex-ipc: the token's flags read by the
// real worker from the fake PKCS#11 module before signing and after a
// refused PIN (the login itself in the real sign-worker), and a wrong PIN on
// the SoftHSM2 token.
#include <gtest/gtest.h>

#include "tests/support/fixtures.hpp"
#include "tests/tools/kalvex-ipc/signing_session.hpp"
#include "tests/tools/kalvex-ipc/tool_run.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr std::string_view kFakePin = "1234";
// The fake module's usual flags with CKF_ERROR_STATE added.
constexpr std::string_view kErrorState = "0x100040C";

const std::vector<std::string> kUpToTheGate = {"document_check", "cert_revocation_check"};
const std::vector<std::string> kUpToTheToken = {"document_check", "cert_revocation_check",
                                                "pin_and_sign"};
const std::vector<std::string> kSaved = {"document_check", "cert_revocation_check", "pin_and_sign",
                                         "saving"};

class SignPdfPinThroughIpc : public SigningSessionTest {
 protected:
  Json fake_request(std::string_view pin, bool confirm_final_try) const {
    Json request = sign_request(source_, "B-B", fake_module_thumbprint());
    request["pin"] = pin;
    request["confirm_final_try"] = confirm_final_try;
    return request;
  }

  void SetUp() override {
    SigningSessionTest::SetUp();
    if (!HasFatalFailure()) source_ = add_pdf("sozlesme.pdf");
  }

  fs::path source_;
};

// What one state of the token's flags makes of a request, each in a run of its own.
TEST_F(SignPdfPinThroughIpc, ReadsTheTokensFlagsBeforeSigning) {
  struct Case {
    std::string name;
    Env knobs;
    bool confirm_final_try;
    std::string outcome;  // "signed": saved where the dialog answered
    std::vector<std::string> steps;
    std::vector<std::string> audit;
  };
  const Case cases[] = {
      {"locked",
       {{"FAKE_P11_TOKEN_FLAGS", "locked"}},
       true,
       R"({"status":"token_locked"})",
       kUpToTheGate,
       {"sign_pdf:TOKEN_LOCKED"}},
      {"error state",
       {{"FAKE_P11_TOKEN_FLAGS", std::string(kErrorState)}},
       false,
       R"({"status":"token_locked"})",
       kUpToTheGate,
       {"sign_pdf:TOKEN_LOCKED"}},
      {"final try",
       {{"FAKE_P11_TOKEN_FLAGS", "final_try,count_low"}},
       false,
       R"({"status":"final_try_confirm_required","count_low":true,"confirmed":true})",
       kUpToTheGate,
       {"sign_pdf:FINAL_TRY_CONFIRM_REQUIRED"}},
      {"final try confirmed",
       {{"FAKE_P11_TOKEN_FLAGS", "final_try"}},
       true,
       "signed",
       kSaved,
       {"sign_pdf:-"}},
      {"unreadable flags",
       {{"FAKE_P11_TOKEN_INFO_RV", "0x30"}},
       false,
       R"({"status":"final_try_confirm_required","count_low":false,"confirmed":false})",
       kUpToTheGate,
       {"sign_pdf:PIN_LOCKOUT_PRECHECK_UNAVAILABLE"}},
      {"unreadable flags confirmed",
       {{"FAKE_P11_TOKEN_INFO_RV", "0x30"}},
       true,
       "signed",
       kSaved,
       {"sign_pdf:PIN_LOCKOUT_PRECHECK_UNAVAILABLE", "sign_pdf:-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(data_dir() / "audit.log");
    const fs::path output = docs() / "imzali.pdf";
    fs::remove(output);
    answer_dialogs({output.string()});
    const auto lines = run_signed_in({sign_pdf_call(fake_request(kFakePin, c.confirm_final_try))},
                                     fake_module(c.knobs));
    ASSERT_FALSE(lines.empty());
    const std::string expected = c.outcome == "signed"
                                     ? R"({"status":"signed","output_path":")" + output.string() +
                                           R"(","achieved_level":"B-B","timestamp_degraded":null})"
                                     : c.outcome;
    EXPECT_EQ(lines.back().dump(), Json({{"ok", Json::parse(expected)}}).dump());
    EXPECT_EQ(progress_steps(lines), c.steps);
    EXPECT_EQ(sign_audit_trail(), c.audit);
    EXPECT_EQ(fs::exists(output), c.outcome == "signed");
  }
}

// A token that counts refusals: the first wrong PIN leaves the final try,
// which the next request must confirm, and a second wrong PIN locks it.
TEST_F(SignPdfPinThroughIpc, AWrongPinThenTheFinalTryThenALockedToken) {
  const Env knobs = {{"FAKE_P11_REFUSAL_FILE", (home() / "refusals").string()},
                     {"FAKE_P11_FLAGS_AFTER_REFUSAL", "final_try,count_low;locked"}};
  answer_dialogs({(docs() / "imzali.pdf").string()});
  const auto lines = run_signed_in({sign_pdf_call(fake_request("0000", false), 1),
                                    sign_pdf_call(fake_request(kFakePin, false), 2),
                                    sign_pdf_call(fake_request("0000", true), 3),
                                    sign_pdf_call(fake_request(kFakePin, true), 4)},
                                   fake_module(knobs));
  const auto replies = replies_of(lines);
  ASSERT_EQ(replies.size(), 4u) << Json(lines).dump();
  EXPECT_EQ(
      replies[0].dump(),
      R"({"ok":{"status":"pin_incorrect","remaining_hint":1,"final_try":true,"count_low":true}})");
  EXPECT_EQ(replies[1].dump(),
            R"({"ok":{"status":"final_try_confirm_required","count_low":true,"confirmed":true}})");
  EXPECT_EQ(replies[2].dump(), R"({"ok":{"status":"token_locked"}})");
  EXPECT_EQ(replies[3].dump(), R"({"ok":{"status":"token_locked"}})");
  EXPECT_EQ(progress_steps(lines, 1), kUpToTheToken);
  EXPECT_EQ(progress_steps(lines, 2), kUpToTheGate);
  EXPECT_EQ(progress_steps(lines, 3), kUpToTheToken);
  EXPECT_EQ(progress_steps(lines, 4), kUpToTheGate);
  EXPECT_EQ(
      sign_audit_trail(),
      (std::vector<std::string>{"login_failed:PIN_INCORRECT", "sign_pdf:FINAL_TRY_CONFIRM_REQUIRED",
                                "login_failed:TOKEN_LOCKED", "sign_pdf:TOKEN_LOCKED"}));
  EXPECT_FALSE(fs::exists(docs() / "imzali.pdf"));
}

// SoftHSM never locks: a wrong PIN is refused, the token then reporting a
// low count (never the final try), and the right one signs in the same run.
TEST_F(SignPdfPinThroughIpc, SoftHsmRefusesAWrongPinAndSignsWithTheRightOne) {
  constexpr std::string_view kWrongPin = "Yanlis-PIN-7319";
  Json wrong = sign_request(source_, "B-B");
  wrong["pin"] = kWrongPin;
  const fs::path output = docs() / "imzali.pdf";
  answer_dialogs({output.string()});
  const auto lines =
      run_signed_in({sign_pdf_call(wrong, 1), sign_pdf_call(sign_request(source_, "B-B"), 2)});
  const auto replies = replies_of(lines);
  ASSERT_EQ(replies.size(), 2u) << Json(lines).dump();
  EXPECT_EQ(
      replies[0].dump(),
      R"({"ok":{"status":"pin_incorrect","remaining_hint":null,"final_try":false,"count_low":true}})");
  EXPECT_EQ(progress_steps(lines, 1), kUpToTheToken);
  EXPECT_EQ(replies[1]["ok"]["status"], "signed") << replies[1].dump();
  EXPECT_TRUE(fs::exists(output));
  EXPECT_EQ(sign_audit_trail(),
            (std::vector<std::string>{"login_failed:PIN_INCORRECT", "sign_pdf:-"}));
  for (const auto& e : fs::directory_iterator(data_dir() / "logs")) {
    EXPECT_EQ(std::string(as_text(read_file(e.path()))).find(kWrongPin), std::string::npos);
  }
  EXPECT_EQ(std::string(as_text(read_file(data_dir() / "audit.log"))).find(kWrongPin),
            std::string::npos);
}

}  // namespace
}  // namespace kalvex::testing
