/*
 * Pins down the records that pass between the page and the signing command: the level names, the
 * request that is read, and the outcome and progress JSON that is written. Requests are built from
 * one minimal valid JSON value that each test alters. Outcomes are compared as whole strings, so
 * key order and explicit nulls are part of what is fixed.
 */
#include <gtest/gtest.h>

#include "app/commands/sign/outcome.hpp"
#include "app/commands/sign/progress.hpp"
#include "app/commands/sign/sign_request.hpp"

namespace kalvex::commands::sign {
namespace {

TEST(RequestedLevel, TakesTheFourNamesExactlyAndAbsentAsBb) {
  EXPECT_EQ(requested_level(std::nullopt), TargetLevel::Bb);
  const std::pair<std::string, TargetLevel> names[] = {{"B-B", TargetLevel::Bb},
                                                       {"B-T", TargetLevel::Bt},
                                                       {"B-LT", TargetLevel::Blt},
                                                       {"B-LTA", TargetLevel::Blta}};
  // Each name is taken both ways, so parsing and writing cannot drift apart.
  for (const auto& [text, level] : names) {
    EXPECT_EQ(requested_level(text), level) << text;
    EXPECT_EQ(level_text(level), text);
  }
  // Case, surrounding spaces and emptiness all matter: an empty string is an unknown level, unlike
  // an absent one, which means B-B.
  for (const std::string text : {"b-t", " B-T", "B-LTA ", ""}) {
    EXPECT_EQ(requested_level(text).error(), "Bu imza türü henüz desteklenmiyor.") << text;
  }
  // Levels can be compared by rank, so the order of the enumerators carries meaning.
  EXPECT_LT(TargetLevel::Bt, TargetLevel::Blta);
}

json::Value minimal_request() {
  // Leaves out the optional keys so that their defaults show, and includes an unknown key that the
  // reader has to pass over.
  return json::Value::parse(R"({
    "pdf_path": "/tmp/a.pdf",
    "field": {"page": 0, "rect_fraction": {"x": 0.1, "y": 0.2, "w": 0.3, "h": 0.1},
              "page_geom": {"wm": 612, "hm": 792, "rotate": 90, "llx": 0, "lly": 0},
              "role_name": "Müdür"},
    "appearance": {"text_lines": [], "layout": "image-left", "image_ratio": 40,
                   "border": true, "show_emblem": true, "show_legal_note": true},
    "cert_thumbprint": "ab",
    "pin": "1234",
    "unknown_key": [1, 2]
  })");
}

TEST(ReadSignRequest, ReadsTheRecordWithItsDefaultsAndMovesThePinOut) {
  json::Value value = minimal_request();
  // An explicit null must read the same as a missing level.
  value["level"] = nullptr;
  auto request = read_sign_request(value);
  ASSERT_TRUE(request) << request.error();
  EXPECT_EQ(request->pdf_path, "/tmp/a.pdf");
  EXPECT_EQ(request->field.page_geom.rotate, 90u);
  EXPECT_EQ(request->field.role_name, "Müdür");
  EXPECT_EQ(request->level, std::nullopt);
  // None of these keys is in the request, so one that came back set would make the whole condition
  // true.
  EXPECT_FALSE(request->expected_sha256 || request->archive_tsa_url || request->timestamp_source);
  EXPECT_FALSE(request->confirm_final_try || request->confirm_revocation_unavailable);
  EXPECT_EQ(request->pin.view(), "1234");
  EXPECT_EQ(value["pin"], "");  // the argument no longer holds the PIN
}

TEST(ReadSignRequest, RefusesInTheReadersWords) {
  struct Case {
    std::string key;
    std::optional<json::Value> value;  // none: the key removed
    std::string error;
  };
  // Two cases remove a required key, two give a value of the wrong type, and the empty appearance
  // object shows that nested records are checked too, starting with text_lines.
  const Case cases[] = {
      {"field", std::nullopt, "missing field `field`"},
      {"pin", std::nullopt, "missing field `pin`"},
      {"pdf_path", 5, "invalid type: integer `5`, expected a string"},
      {"confirm_final_try", "yes", "invalid type: string \"yes\", expected a boolean"},
      {"appearance", json::Value::object(), "missing field `text_lines`"},
  };
  for (const auto& c : cases) {
    // A fresh request per case keeps one case's edit, and the reader's emptying of the pin, from
    // reaching the next.
    json::Value value = minimal_request();
    if (c.value) {
      value[c.key] = *c.value;
    } else {
      value.erase(c.key);
    }
    const auto request = read_sign_request(value);
    ASSERT_FALSE(request) << c.key;
    // Looks for the text anywhere in the error, so the reader may add words around it.
    EXPECT_NE(request.error().find(c.error), std::string::npos) << request.error();
  }
}

TEST(SignRecords, WriteTheirJsonByteForByte) {
  // An absent optional is written as null instead of being left out: compare the two Signed cases,
  // where timestamp_degraded is null in one and "Arşiv" in the other. Outcomes without data carry
  // the status alone.
  const std::pair<SignPdfOutcome, std::string> cases[] = {
      {Signed{"/tmp/a_imzali.pdf", "B-T", std::nullopt},
       R"({"status":"signed","output_path":"/tmp/a_imzali.pdf","achieved_level":"B-T","timestamp_degraded":null})"},
      {Signed{"/x", "B-LT", "Arşiv"},
       R"({"status":"signed","output_path":"/x","achieved_level":"B-LT","timestamp_degraded":"Arşiv"})"},
      {Cancelled{}, R"({"status":"cancelled"})"},
      {PinIncorrect{std::nullopt, false, false},
       R"({"status":"pin_incorrect","remaining_hint":null,"final_try":false,"count_low":false})"},
      {PinIncorrect{1, true, true},
       R"({"status":"pin_incorrect","remaining_hint":1,"final_try":true,"count_low":true})"},
      {FinalTryConfirmRequired{true, true},
       R"({"status":"final_try_confirm_required","count_low":true,"confirmed":true})"},
      {TokenLocked{}, R"({"status":"token_locked"})"},
      {CertInvalid{"REVOKED", "iptal"},
       R"({"status":"cert_invalid","code":"REVOKED","message_tr":"iptal"})"},
      {RevocationUnavailableConfirmRequired{"UNVERIFIABLE", "m", 3},
       R"({"status":"revocation_unavailable_confirm_required","code":"UNVERIFIABLE","message_tr":"m","recent_override_count":3})"},
  };
  for (const auto& [outcome, text] : cases) EXPECT_EQ(outcome_json(outcome), text);
  EXPECT_EQ(progress_json(SignStep::CertRevocationPartial),
            R"({"type":"step_started","step":"cert_revocation_partial"})");
  EXPECT_EQ(step_name(SignStep::Saving), "saving");
}

}  // namespace
}  // namespace kalvex::commands::sign
