/*
 * Tests the JSON form of the events a batch reports while it runs, their delivery through a sink,
 * and the mapping of token errors to batch errors. Each event is compared as a whole string, so
 * member names, their order and the place of the type are all fixed. The error test ends with the
 * Turkish text for one mapped error.
 */
#include "core/bulk/events.hpp"

#include <gtest/gtest.h>

#include "core/bulk/error.hpp"

namespace kalvex::bulk {
namespace {

using namespace events;

TEST(BatchEvents, WriteTheirTypeFirstAndTheirMembersInOrder) {
  // A missing remaining_hint is written as null and not left out, so a reader finds the same
  // members in both pin_gate events. Quotes inside a file name are escaped, while Turkish letters
  // stay as they are.
  const struct {
    BatchEvent event;
    std::string_view json;
  } cases[] = {
      {Started{3, "cached_pin_relogin"},
       R"({"type":"started","total":3,"mode":"cached_pin_relogin"})"},
      {PinGateReported{pin_gate::PinGate::WarnLow, std::nullopt},
       R"({"type":"pin_gate","gate":"warn_low","remaining_hint":null})"},
      {PinGateReported{pin_gate::PinGate::HardStopFinalTry, 2},
       R"({"type":"pin_gate","gate":"hard_stop_final_try","remaining_hint":2})"},
      {FileStarted{1, 3, "rapor.pdf"},
       R"({"type":"file_started","index":1,"total":3,"name":"rapor.pdf"})"},
      {FileSucceeded{1, "/b/imzali/r.pdf", 412, "B-T"},
       R"({"type":"file_succeeded","index":1,"output":"/b/imzali/r.pdf","took_ms":412,"level":"B-T"})"},
      {FileFailed{3, "şifreli \"x\".pdf", "PAROLALI_PDF", "PDF parola korumalı, imzalanamadı"},
       R"({"type":"file_failed","index":3,"name":"şifreli \"x\".pdf","code":"PAROLALI_PDF","reason_tr":"PDF parola korumalı, imzalanamadı"})"},
      {FileSkipped{2, "a.pdf", "Hedefte aynı adlı dosya var, atlandı"},
       R"({"type":"file_skipped","index":2,"name":"a.pdf","reason_tr":"Hedefte aynı adlı dosya var, atlandı"})"},
      {BatchAborted{"CERT_CONFIRM_REQUIRED_DISABLED", "x", 0},
       R"({"type":"batch_aborted","code":"CERT_CONFIRM_REQUIRED_DISABLED","reason_tr":"x","done":0})"},
      {Finished{2, 1, 0, 1500, false},
       R"({"type":"finished","ok":2,"failed":1,"skipped":0,"elapsed_ms":1500,"report_ready":false})"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_json(c.event), c.json);
}

TEST(BatchEvents, FnSinkHandsEachEventToItsFunction) {
  std::vector<std::string> sent;
  // The lambda refers to the local vector, so the vector must outlive the sink. Events arrive in
  // the order of the emit calls.
  const SharedSink sink =
      std::make_shared<FnSink>([&sent](const BatchEvent& e) { sent.push_back(to_json(e)); });
  sink->emit(Started{1, "persistent_session"});
  // A default Finished has zero counts and no report, which the text below relies on.
  sink->emit(Finished{});
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(
      sent[1],
      R"({"type":"finished","ok":0,"failed":0,"skipped":0,"elapsed_ms":0,"report_ready":false})");
}

TEST(BatchErrors, TokenErrorsMapByKind) {
  // Several token errors share one batch error. A session error with code 0xE0 from C_Sign counts
  // as a removed token, just like NoTokenPresent, and a missing PIN is treated like a refused one.
  // A failed parse, an unavailable worker, missing middleware and a module that does not load all
  // end as WorkerHatasi.
  const struct {
    pkcs11::PkcsError error;
    BatchError expected;
  } cases[] = {
      {pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::NoTokenPresent), BatchError::TokenCikarildi},
      {pkcs11::PkcsError::session(pkcs11::BindingError::call("C_Sign", 0xE0)),
       BatchError::TokenCikarildi},
      {pkcs11::PkcsError::ambiguous("two keys"), BatchError::AnahtarCozulemedi},
      {pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::LoginFailed), BatchError::PinHatasi},
      {pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::PinRequired), BatchError::PinHatasi},
      {pkcs11::PkcsError::der_parse("sign-worker exited"), BatchError::WorkerHatasi},
      {pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::WorkerUnavailable), BatchError::WorkerHatasi},
      {pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::NoMiddleware), BatchError::WorkerHatasi},
      {pkcs11::PkcsError::module_load("/x.so", pkcs11::BindingError::call("C_Initialize", 5)),
       BatchError::WorkerHatasi},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(from_token_error(c.error), c.expected) << pkcs11::display(c.error);
  }
  // Index 3 is the LoginFailed row; a row inserted above it would make this line test another
  // error.
  EXPECT_EQ(reason_tr(from_token_error(cases[3].error)), "PIN hatalı, işlem durduruldu");
}

}  // namespace
}  // namespace kalvex::bulk
