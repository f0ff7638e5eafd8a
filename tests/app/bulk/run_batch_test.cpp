// The orchestrator with a fake token (the test PKI's key signs), recording
// sink and scripted PIN re-reads, at B-B: the gates, the abort rules, the
// failure folders and the report.
#include "app/bulk/run_batch.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/app/bulk/batch_bench.hpp"

namespace kalvex::bulk::orchestrator {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using pin_gate::PinGate;
using testing::BatchBench;
using Types = std::vector<std::string>;

// A file that cannot be opened reads as an empty string, not as an error.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Splits at each terminator without adding an empty line after a final one: "a\nb\n" gives two
// lines, "a\n\nb" three, and an empty text none. Callers count lines with it, so this decides what
// their expected sizes mean.
std::vector<std::string> lines_of(const std::string& text, std::string_view end = "\n") {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = text.find(end, at);
    // On the last line without a terminator, next is npos and the length becomes very large;
    // substr cuts it to what is left.
    lines.push_back(text.substr(at, next - at));
    if (next == std::string::npos) break;
    at = next + end.size();
  }
  return lines;
}

// The file must be strictly longer than the prefix, so a plain copy of the source does not pass
// for a signed output.
bool starts_with_bytes(const fs::path& file, const fs::path& prefix) {
  const std::string whole = read_text(file), start = read_text(prefix);
  return whole.size() > start.size() && whole.compare(0, start.size(), start) == 0;
}

// The test framework builds a new fixture object for each test, so the bench, its script and its
// recorded events start fresh every time.
class RunBatch : public ::testing::Test {
 protected:
  BatchBench bench_{kalvex::testing::pki_fixtures()};
};

// Even with no files the signer is begun with the PIN and ended once, and the run counts as
// finished, not aborted. The report then has a single line, its header.
TEST_F(RunBatch, EmptyListBeginsEndsAndWritesTheHeaderOnlyReport) {
  const BatchOutcome out = bench_.run(bench_.config({}));
  EXPECT_EQ(bench_.sink->types(), (Types{"started", "pin_gate", "finished"}));
  const auto events = bench_.sink->events();
  EXPECT_EQ(events[0].dump(), R"({"type":"started","total":0,"mode":"cached_pin_relogin"})");
  EXPECT_EQ(events[1].dump(), R"({"type":"pin_gate","gate":"ok","remaining_hint":null})");
  EXPECT_EQ(events[2]["report_ready"], true);
  EXPECT_EQ(bench_.script->begins, 1);
  EXPECT_EQ(bench_.script->ends, 1);
  EXPECT_EQ(bench_.script->pin_seen, "1234");
  ASSERT_TRUE(out.report_path);
  EXPECT_EQ(lines_of(read_text(*out.report_path), "\r\n").size(), 1u);
  EXPECT_FALSE(out.aborted_code);
}

// The PIN state read before the run, and the token's answer to the PIN.
TEST_F(RunBatch, StopsBeforeTheFirstFileOnTheGateOrAWrongPin) {
  struct Case {
    PinGate gate;
    bool confirmed;
    std::optional<pkcs11::PkcsErrorKind> begin_error;
    std::optional<std::string_view> aborted;  // none: the run finishes
    // The expected remaining_hint: 0 when locked, 1 at the final try, and JSON null for the other
    // gates.
    Json hint;
    int begins;
  };
  // The two HardStopFinalTry rows differ only in the confirmation, which decides whether the
  // signer is begun at all. WarnLow needs no confirmation. In the last two rows the gate is open
  // but the begin itself fails, so it is counted once and the error picks the abort code.
  const Case cases[] = {
      {PinGate::LockedRefuse, true, {}, "TOKEN_KILITLI", 0, 0},
      {PinGate::HardStopFinalTry, false, {}, "SON_DENEME_ONAY_GEREKLI", 1, 0},
      {PinGate::HardStopFinalTry, true, {}, {}, 1, 1},
      {PinGate::WarnLow, false, {}, {}, nullptr, 1},
      {PinGate::Ok, false, pkcs11::PkcsErrorKind::LoginFailed, "PIN_HATASI", nullptr, 1},
      {PinGate::Ok, false, pkcs11::PkcsErrorKind::NoTokenPresent, "TOKEN_CIKARILDI", nullptr, 1},
  };
  for (const Case& c : cases) {
    BatchBench bench(kalvex::testing::pki_fixtures());
    auto config = bench.config({bench.fixture("a.pdf", "classic.pdf")});
    config.gate = c.gate;
    config.confirm_final_try = c.confirmed;
    bench.script->begin_error = c.begin_error;
    const BatchOutcome out = bench.run(std::move(config));
    const auto events = bench.sink->events();
    SCOPED_TRACE(events.back().dump());
    EXPECT_EQ(events[1]["remaining_hint"], c.hint);
    EXPECT_EQ(bench.script->begins, c.begins);
    // An end belongs only to a begin that succeeded. The aborts here come before the begin or from
    // it, so none of them expects an end.
    EXPECT_EQ(bench.script->ends, c.aborted ? 0 : 1);
    if (c.aborted) {
      EXPECT_EQ(bench.sink->types(), (Types{"started", "pin_gate", "batch_aborted"}));
      EXPECT_EQ(events.back()["code"], *c.aborted);
      EXPECT_EQ(events.back()["done"], 0);
      EXPECT_EQ(out.aborted_code ? code(*out.aborted_code) : "", *c.aborted);
      EXPECT_EQ(bench.script->signs, 0);
    } else {
      EXPECT_EQ(events.back()["type"], "finished");
      EXPECT_EQ(out.ok, 1u);
    }
  }
}

// The gate is still reported, but the signer is never begun and so never ended. The file that was
// waiting is in none of the counts, not even as skipped.
TEST_F(RunBatch, ACancelBeforeTheRunFinishesWithoutTouchingTheToken) {
  bench_.cancel.request();
  const BatchOutcome out = bench_.run(bench_.config({bench_.fixture("a.pdf", "classic.pdf")}));
  EXPECT_EQ(bench_.sink->types(), (Types{"started", "pin_gate", "finished"}));
  EXPECT_EQ(bench_.script->begins, 0);
  EXPECT_EQ(bench_.script->ends, 0);
  EXPECT_EQ(out.ok + out.failed + out.skipped, 0u);
}

TEST_F(RunBatch, ACancelWhileFileTwoSignsLetsItCompleteAndStartsNoOther) {
  std::vector<fs::path> paths;
  for (const char* name : {"1.pdf", "2.pdf", "3.pdf", "4.pdf"}) {
    paths.push_back(bench_.fixture(name, "classic.pdf"));
  }
  // The request arrives from inside the second signing call, when file two is already under way.
  // It still gets its file_succeeded, while files three and four get no event at all.
  bench_.script->on_sign = [this](int n) {
    if (n == 2) bench_.cancel.request();
  };
  const BatchOutcome out = bench_.run(bench_.config(paths));
  EXPECT_EQ(bench_.sink->types(), (Types{"started", "pin_gate", "file_started", "file_succeeded",
                                         "file_started", "file_succeeded", "finished"}));
  EXPECT_EQ(out.ok, 2u);
  EXPECT_EQ(bench_.script->ends, 1);
  // The braces stand for the end iterator. Exactly two entries means that no temporary file and no
  // output of a later file is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(bench_.docs() / "imzali"), {}), 2);
}

// A file is reported signed only once its output is whole in its place, with
// no temporary file of its own left beside it (the next file's may be).
TEST_F(RunBatch, ReportsAFileSignedOnlyOnceItsOutputIsInPlace) {
  std::vector<fs::path> paths;
  for (const char* name : {"1.pdf", "2.pdf", "3.pdf"}) {
    paths.push_back(bench_.fixture(name, "classic.pdf"));
  }
  std::vector<std::string> seen;
  // Looks at the disk from within the event callback, so it sees the state at the moment of the
  // report, not the one after the run.
  bench_.sink->on_event = [&](const Json& event) {
    if (event["type"] != "file_succeeded") return;
    const fs::path output = event["output"].get<std::string>();
    // For an output x.pdf this is ".x.pdf.tmp-", so only temporary files of this very output are
    // counted.
    const std::string temporary = "." + output.filename().string() + ".tmp-";
    std::size_t beside = 0;
    for (const auto& entry : fs::directory_iterator(output.parent_path())) {
      beside += entry.path().filename().string().starts_with(temporary) ? 1 : 0;
    }
    // All three sources are copies of the same fixture, so the first one serves as the prefix for
    // each output.
    seen.push_back(starts_with_bytes(output, paths[0]) && beside == 0 ? "whole" : "not in place");
  };
  const BatchOutcome out = bench_.run(bench_.config(paths));
  EXPECT_EQ(out.ok, 3u);
  EXPECT_EQ(seen, (std::vector<std::string>{"whole", "whole", "whole"}));
}

// A damaged, a password-protected and a too-short file among good ones: each
// fails alone, is copied to the failure folder and listed; the rest is signed.
TEST_F(RunBatch, PerFileFailuresAreCopiedListedAndTheRunGoesOn) {
  const std::vector<fs::path> paths = {
      bench_.fixture("ilk.pdf", "rotated.pdf"),
      bench_.fixture("parolali.pdf", "encrypted.pdf"),
      bench_.write("bozuk.pdf", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'd', 'f'}),
      bench_.fixture("tek-sayfa.pdf", "classic.pdf"),
      bench_.fixture("son.pdf", "rotated.pdf"),
  };
  auto config = bench_.config(paths);
  config.base.page = 3;  // rotated.pdf has four pages, classic.pdf one
  const BatchOutcome out = bench_.run(std::move(config));

  EXPECT_EQ(out.ok, 2u);
  EXPECT_EQ(out.failed, 3u);
  EXPECT_FALSE(out.aborted_code);
  std::vector<std::string> codes;
  for (const Json& e : bench_.sink->events()) {
    if (e["type"] == "file_failed") codes.push_back(e["code"]);
    if (e["type"] == "file_succeeded") {
      EXPECT_EQ(e["level"], "B-B");
      // The two files that succeed, ilk.pdf and son.pdf, both come from rotated.pdf, so paths[0]
      // is the right prefix for either.
      EXPECT_TRUE(starts_with_bytes(std::string(e["output"]), paths[0]));
      EXPECT_TRUE(testing::pdfsig_finds_valid(std::string(e["output"])));
    }
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"PAROLALI_PDF", "BOZUK_PDF", "SAYFA_YOK"}));
  // Two signatures for two good files: the three failures were found without using the token.
  EXPECT_EQ(bench_.script->signs, 2);

  const fs::path hatali = bench_.docs() / "hatali";
  // The failed files share one source folder, so its failure folder is listed once, not three
  // times.
  ASSERT_EQ(out.error_dirs, std::vector<fs::path>{hatali});
  for (const char* name : {"parolali.pdf", "bozuk.pdf", "tek-sayfa.pdf"}) {
    EXPECT_EQ(read_text(hatali / name), read_text(bench_.docs() / name)) << name;
  }
  // Tab-separated, with a header and then one row per failure in the order of the run.
  EXPECT_EQ(read_text(hatali / "hatalar.txt"),
            "dosya\thata_kodu\taçıklama\n"
            "parolali.pdf\tPAROLALI_PDF\tPDF parola korumalı, imzalanamadı\n"
            "bozuk.pdf\tBOZUK_PDF\tPDF bozuk veya PDF değil, atlandı\n"
            "tek-sayfa.pdf\tSAYFA_YOK\tİmza alanının sayfası bu belgede yok\n");
  ASSERT_TRUE(out.report_path);
  const auto rows = lines_of(read_text(*out.report_path), "\r\n");
  // A header and five rows, failed files included, so rows[1] is the first file.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_TRUE(rows[1].starts_with("1;ilk.pdf;")) << rows[1];
  EXPECT_NE(rows[1].find(";BAŞARILI;Onaylayan;Test Signer;"), std::string::npos) << rows[1];
  EXPECT_NE(rows[1].find(";B-B;"), std::string::npos) << rows[1];
  // The failed row keeps the same columns but leaves empty those where the signed one names Test
  // Signer, and carries the error code further on.
  EXPECT_NE(rows[2].find(";BAŞARISIZ;Onaylayan;;;;;;0;PAROLALI_PDF;"), std::string::npos)
      << rows[2];
  const auto audit = lines_of(read_text(bench_.home() / ".kalvex-qes" / "audit.log"));
  // The audit log has no header: one line per file, so audit[1] is the second file.
  ASSERT_EQ(audit.size(), 5u);
  EXPECT_NE(audit[0].find(R"("success":true)"), std::string::npos) << audit[0];
  EXPECT_NE(audit[1].find(R"("error":"PAROLALI_PDF","file":"parolali.pdf","pades_level":"B-B")"),
            std::string::npos)
      << audit[1];
}

// A token error while signing ends the run in place of the file's failure.
TEST_F(RunBatch, ATokenErrorOnFileTwoAbortsAfterEndingTheSigner) {
  const std::vector<fs::path> paths = {bench_.fixture("1.pdf", "classic.pdf"),
                                       bench_.fixture("2.pdf", "classic.pdf"),
                                       bench_.fixture("3.pdf", "classic.pdf")};
  // The key is the number of the signing call, counted from 1, so file one is signed and file two
  // meets the missing token.
  bench_.script->sign_errors[2] = pkcs11::PkcsErrorKind::NoTokenPresent;
  const BatchOutcome out = bench_.run(bench_.config(paths));
  EXPECT_EQ(bench_.sink->types(), (Types{"started", "pin_gate", "file_started", "file_succeeded",
                                         "file_started", "batch_aborted"}));
  const Json aborted = bench_.sink->events().back();
  // The count of done files is 1: the file being signed when the token failed is not included.
  EXPECT_EQ(
      aborted.dump(),
      R"({"type":"batch_aborted","code":"TOKEN_CIKARILDI","reason_tr":"Token çıkarıldı, işlem durduruldu","done":1})");
  EXPECT_EQ(bench_.script->ends, 1);
  EXPECT_EQ(out.ok, 1u);
  // The interrupted file is neither counted as failed nor copied to a failure folder, yet it has a
  // row in the report. File three, never started, has none.
  EXPECT_EQ(out.failed, 0u);
  EXPECT_TRUE(out.error_dirs.empty());
  ASSERT_TRUE(out.report_path);
  EXPECT_EQ(lines_of(read_text(*out.report_path), "\r\n").size(), 3u);  // header and two rows
}

// An output copies its source from the file held open since its
// preparation: a source changed in between is refused rather than written
// under a signature over other bytes.
TEST_F(RunBatch, ASourceChangedAfterItsPreparationIsNotWritten) {
  const std::vector<fs::path> paths = {bench_.fixture("1.pdf", "classic.pdf"),
                                       bench_.fixture("2.pdf", "classic.pdf")};
  // By the first signing call file one has already been prepared, so the extra byte comes between
  // its preparation and the writing of its output.
  bench_.script->on_sign = [&paths](int n) {
    if (n != 1) return;
    Bytes changed = kalvex::testing::read_file(paths[0]);
    changed.push_back('\n');
    ASSERT_TRUE(file::write_all(paths[0], changed));
  };
  const BatchOutcome out = bench_.run(bench_.config(paths));
  EXPECT_EQ(out.ok, 1u);
  EXPECT_EQ(out.failed, 1u);
  const auto events = bench_.sink->events();
  // The events are started, pin_gate, then a start and a result for each file, so the results are
  // at 3 and 5. The second success shows that the refusal stops only its own file.
  EXPECT_EQ(events[3]["type"], "file_failed");
  EXPECT_EQ(events[3]["code"], "YAZMA_HATASI");
  EXPECT_EQ(events[5]["type"], "file_succeeded");
  std::vector<std::string> outputs;
  for (const auto& entry : fs::directory_iterator(bench_.docs() / "imzali")) {
    outputs.push_back(entry.path().filename().string());
  }
  // One entry means that the refused file left neither an output nor a temporary file behind.
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_TRUE(outputs[0].starts_with("2_")) << outputs[0];
}

// The PIN state is read again before every file, the first one included.
TEST_F(RunBatch, APinReReadAtTheFinalTryStopsBeforeTheNextSignature) {
  const std::vector<fs::path> paths = {bench_.fixture("1.pdf", "classic.pdf"),
                                       bench_.fixture("2.pdf", "classic.pdf")};
  // One answer per file: WarnLow lets the first be signed, and the final try stops the run before
  // the second. That makes two reads but one signature.
  auto reader = std::make_shared<testing::ScriptedGateReader>(
      std::vector{PinGate::WarnLow, PinGate::HardStopFinalTry});
  const BatchOutcome out = bench_.run(bench_.config(paths), reader);
  EXPECT_EQ(reader->reads, 2);
  EXPECT_EQ(bench_.script->signs, 1);
  ASSERT_TRUE(out.aborted_code);
  EXPECT_EQ(*out.aborted_code, BatchError::SonDenemeOnayGerekli);
  EXPECT_EQ(bench_.sink->events().back()["done"], 1);
}

// Without a timestamp service a timestamped level fails every file; the
// third failure in a row ends the run with its own reason.
TEST_F(RunBatch, ATimestampedLevelWithoutAnEnricherAbortsOnTheThirdFailure) {
  std::vector<fs::path> paths;
  for (const char* name : {"1.pdf", "2.pdf", "3.pdf", "4.pdf"}) {
    paths.push_back(bench_.fixture(name, "classic.pdf"));
  }
  auto config = bench_.config(paths);
  config.level = commands::sign::TargetLevel::Bt;
  const BatchOutcome out = bench_.run(std::move(config));
  // File four gets no file_started: the run ends right after the third failure.
  EXPECT_EQ(bench_.sink->types(),
            (Types{"started", "pin_gate", "file_started", "file_failed", "file_started",
                   "file_failed", "file_started", "file_failed", "batch_aborted"}));
  const Json aborted = bench_.sink->events().back();
  EXPECT_EQ(aborted["code"], "TSA_HATASI");
  // The size is in UTF-8 bytes, not characters; Turkish letters such as ş and ı take two each.
  EXPECT_EQ(std::string(aborted["reason_tr"]).size(), 148u);
  // Failed files count as done, unlike a file cut off by a token error.
  EXPECT_EQ(aborted["done"], 3);
  EXPECT_EQ(out.failed, 3u);
  EXPECT_EQ(bench_.script->ends, 1);
}

TEST_F(RunBatch, SkipLeavesAnExistingOutputAndReportsTheSkip) {
  const fs::path source = bench_.fixture("a.pdf", "classic.pdf");
  const fs::path out_root = bench_.home() / "imzali";
  fs::create_directories(out_root);
  const fs::path taken = out_root / "a.pdf";
  ASSERT_TRUE(file::write_all(taken, as_bytes("earlier")));
  auto config = bench_.config({source});
  // The output path mirrors the source's place below docs(), so a.pdf there maps to a.pdf in
  // out_root, which is already taken.
  config.output = pipeline::MirroredRoot{bench_.docs(), out_root};
  config.overwrite = pipeline::OverwritePolicy::Skip;
  const BatchOutcome out = bench_.run(std::move(config));
  EXPECT_EQ(out.skipped, 1u);
  EXPECT_EQ(read_text(taken), "earlier");
  // The skip is the fourth event, so it is decided after the run has begun and not before its
  // first events.
  const Json skipped = bench_.sink->events()[3];
  EXPECT_EQ(
      skipped.dump(),
      R"({"type":"file_skipped","index":0,"name":"a.pdf","reason_tr":"Hedefte aynı adlı dosya var, atlandı"})");
  // The skip costs no signature.
  EXPECT_EQ(bench_.script->signs, 0);
}

}  // namespace
}  // namespace kalvex::bulk::orchestrator
