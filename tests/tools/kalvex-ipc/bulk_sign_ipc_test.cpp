// bulk_sign through the real dispatcher in kalvex-ipc on the signing
// harness: a SoftHSM2 token behind the real sign-worker. Outputs are checked
// with pdfsig and qpdf.
#include <gtest/gtest.h>

#include <map>

#include "base/file.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/tools/kalvex-ipc/bulk_session.hpp"
#include "tests/tools/kalvex-ipc/signed_pdf_checks.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Each test starts with two PDFs that can be signed and an encrypted one between them, at index 1.
// A plain run over files_ therefore gives two outputs and one failure, and the tests' counts,
// event order and indexes depend on that order.
class BulkSignThroughIpc : public BulkIpcTest {
 protected:
  void SetUp() override {
    BulkIpcTest::SetUp();
    if (HasFatalFailure()) return;
    files_ = {add_pdf("sozlesme.pdf"), add_pdf("parolali.pdf", "encrypted.pdf"),
              add_pdf("ek.pdf", "rotated.pdf")};
  }

  // A file that only looks like a PDF, in a folder of its own.
  fs::path add_damaged() const {
    const fs::path path = docs() / "eski" / "bozuk.pdf";
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(file::write_all(path, as_bytes("%PDF-1.7\nbozuk\n")));
    return path;
  }

  std::vector<fs::path> files_;
};

// Damaged and encrypted files fail into a failure folder beside each.
TEST_F(BulkSignThroughIpc, SignsOnTheTokenAndFailsTheDamagedAndEncryptedFilesIntoTheirFolders) {
  const fs::path damaged = add_damaged();
  // Added last, so its index is 3 and its failure folder comes second in error_dirs.
  files_.push_back(damaged);
  // The gate switched off and the user's confirmation given.
  const auto results =
      per_call(run_signed_in({bulk_sign(files_, {{"confirm_revocation_unavailable", true}})},
                             {{"KALVEX_DISABLE_PRESIGN_GATE", "1"}}));
  ASSERT_EQ(results.size(), 1u);
  const Json reply = results[0].reply;
  ASSERT_TRUE(reply.contains("ok")) << reply.dump();
  // The first and third files are signed, the encrypted and the damaged one fail. A failed file
  // does not abort the run, so aborted_code stays null.
  EXPECT_EQ(reply["ok"]["ok"], 2);
  EXPECT_EQ(reply["ok"]["failed"], 2);
  EXPECT_EQ(reply["ok"]["aborted_code"], nullptr);
  EXPECT_EQ(reply["ok"]["error_dirs"],
            Json::array({(docs() / "hatali").string(), (docs() / "eski" / "hatali").string()}));

  const auto& events = results[0].messages;
  // Two opening events, two for each of the four files and one at the end make 11. The result of
  // file i is at 2 + 2 * i + 1, which puts the damaged file's at 9.
  EXPECT_EQ(event_types(events), (std::vector<std::string>{
                                     "started", "pin_gate", "file_started", "file_succeeded",
                                     "file_started", "file_failed", "file_started",
                                     "file_succeeded", "file_started", "file_failed", "finished"}));
  EXPECT_EQ(events[9], (Json{{"type", "file_failed"},
                             {"index", 3},
                             {"name", "bozuk.pdf"},
                             {"code", "BOZUK_PDF"},
                             {"reason_tr", "PDF bozuk veya PDF değil, atlandı"}}));
  EXPECT_EQ(events[0]["mode"], "persistent_session");
  for (const Json& e : events) {
    if (e["type"] != "file_succeeded") continue;
    const std::string output = e["output"];
    // Every output goes below the one folder in docs(), while failures go beside their own source.
    EXPECT_TRUE(output.starts_with((docs() / "imzali").string())) << output;
    const auto pdfsig = signed_pdf::pdfsig(output, {peers().pki_dir()}, home() / "checks");
    EXPECT_NE(pdfsig.out.find("Signature Validation: Signature is Valid."), std::string::npos)
        << pdfsig.out;
    EXPECT_EQ(signed_pdf::qpdf_check(output).code, 0) << output;
  }
  // The sources are copied, not moved: a source that had gone would read as empty and differ from
  // its copy.
  EXPECT_EQ(read_text(docs() / "hatali" / "parolali.pdf"), read_text(files_[1]));
  EXPECT_EQ(read_text(docs() / "eski" / "hatali" / "bozuk.pdf"), read_text(damaged));
  // Each failure folder has its own list, so the encrypted file does not appear in this one.
  EXPECT_EQ(read_text(docs() / "eski" / "hatali" / "hatalar.txt"),
            "dosya\thata_kodu\taçıklama\n"
            "bozuk.pdf\tBOZUK_PDF\tPDF bozuk veya PDF değil, atlandı\n");
  const auto audit = signing_audit();
  ASSERT_FALSE(audit.empty());
  // The run went ahead with the gate off, and the audit entry has to record that.
  EXPECT_EQ(audit[0]["error"], "CERT_GATE_OVERRIDE_GATE_DISABLED");
  // A missing log would pass this search too; the entries found above show that there is one to
  // search.
  EXPECT_EQ(read_text(data_dir() / "audit.log").find(token_pin()), std::string::npos);
}

// A second run keeps the first one's outputs byte for byte, and the failure
// list keeps both runs' lines.
TEST_F(BulkSignThroughIpc, ASecondRunLeavesTheFirstRunsFilesAndAddsToTheFailureList) {
  const auto first = per_call(run_signed_in({bulk_sign(files_)}));
  ASSERT_EQ(first.size(), 1u);
  // The first run's bytes are kept in memory by path, so that an output overwritten or removed by
  // the second run shows up as a difference.
  std::map<fs::path, std::string> outputs;
  for (const auto& entry : fs::directory_iterator(docs() / "imzali")) {
    outputs[entry.path()] = read_text(entry.path());
  }
  ASSERT_EQ(outputs.size(), 2u);
  const auto second = per_call(run_signed_in({bulk_sign(files_)}));
  ASSERT_EQ(second.size(), 1u);
  ASSERT_TRUE(second[0].reply.contains("ok")) << second[0].reply.dump();
  for (const auto& [path, bytes] : outputs) EXPECT_EQ(read_text(path), bytes) << path;
  // Two old outputs and two new ones: the same sources signed again must get new names in the same
  // folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(docs() / "imzali"), {}), 4);
  const std::string list = read_text(docs() / "hatali" / "hatalar.txt");
  // The heading is written once, and the same file failing again adds a line instead of replacing
  // the earlier one.
  EXPECT_EQ(list,
            "dosya\thata_kodu\taçıklama\n"
            "parolali.pdf\tPAROLALI_PDF\tPDF parola korumalı, imzalanamadı\n"
            "parolali.pdf\tPAROLALI_PDF\tPDF parola korumalı, imzalanamadı\n");
}

TEST_F(BulkSignThroughIpc, AWrongPinStopsTheRunAtItsBeginning) {
  // The merged argument replaces the token's real PIN.
  const auto results = per_call(run_signed_in({bulk_sign(files_, {{"pin", "000000"}})}));
  ASSERT_EQ(results.size(), 1u);
  const auto& events = results[0].messages;
  ASSERT_EQ(events.size(), 3u);
  // The abort stands where a full run has its first file_started, so no file was begun and `done`
  // is 0.
  EXPECT_EQ(events[2], (Json{{"type", "batch_aborted"},
                             {"code", "PIN_HATASI"},
                             {"reason_tr", "PIN hatalı, işlem durduruldu"},
                             {"done", 0}}));
  // An aborted run still answers with ok; the code inside the summary is what tells it from a
  // finished one.
  EXPECT_EQ(results[0].reply["ok"]["aborted_code"], "PIN_HATASI");
  // Stopping this early must not even leave an empty output folder behind.
  EXPECT_FALSE(fs::exists(docs() / "imzali"));
}

}  // namespace
}  // namespace kalvex::testing
