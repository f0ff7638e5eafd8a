// Files signed by the engine (through pades-sign) against the loopback
// timestamp authority, OCSP responder and CRL server, verified with the test
// CA as a user root, and checked by pdfsig as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file.hpp"
#include "base/time.hpp"
#include "core/verify/entry/verify_file.hpp"
#include "core/verify/report/report_json.hpp"
#include "core/verify/roots/builtin.hpp"
#include "platform/pdf/document.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pdf_attacks/pdf_attacks.hpp"
#include "tests/support/pki_peers.hpp"

namespace kalvex::verify {
namespace {

namespace fs = std::filesystem;

// What expect_valid demands of one signature; a list of these stands in the order of the report's
// signatures. Verdict, trust and the absence of changes are not listed, as they are demanded of
// every entry.
struct Entry {
  SignatureKind kind;
  SignatureLevel level;
  PostSignRevision post_sign_revision;
  // The engine's store answers for the signer from B-LT on.
  RevocationStatus revocation = RevocationStatus::NotChecked;
};

// Ties three steps together: pades-sign makes a file, verify judges it in process, and pdfsig
// gives a second opinion from outside. The peers supply the keys, the root and the timestamp
// address.
class EngineSigned : public testing::PkiPeersTest {
 protected:
  void SetUp() override {
    PkiPeersTest::SetUp();
    dir_ = peers_->scratch("engine-signed");
  }

  // Signs `in` into `name` in the scratch folder; the level reached must be
  // the one asked for.
  fs::path sign(const fs::path& in, const std::string& name, const std::string& level,
                std::vector<std::string> extra = {}) {
    const fs::path out = dir_ / name;
    std::vector<std::string> args = {"--in",    in.string(),
                                     "--out",   out.string(),
                                     "--key",   peers_->file("signer.key").string(),
                                     "--cert",  peers_->file("signer.pem").string(),
                                     "--chain", peers_->file("intermediate.pem").string(),
                                     "--level", level};
    // B-B carries no timestamp, so only the other levels are given an authority.
    if (level != "B-B") args.insert(args.end(), {"--tsa", peers_->tsa_url()});
    args.insert(args.end(), extra.begin(), extra.end());
    const auto r = testing::run_program(fs::path(KALVEX_BIN_DIR) / "pades-sign", args);
    EXPECT_EQ(r.code, 0) << r.err;
    // pades-sign prints the level it reached, so a file that ended at a lower level fails here and
    // not later in the verifier's checks.
    EXPECT_EQ(r.out, level + "\n") << r.err;
    return out;
  }

  VerifyReport verify(const fs::path& pdf) {
    std::vector<Bytes> anchors = roots::all_trusted_root_ders();
    // The test root has to be added to the built-in ones; the signer's chain ends in it, and
    // expect_valid demands a trusted result.
    anchors.push_back(testing::read_file(peers_->file("root.der")));
    return verify_file_with(testing::read_file(pdf), std::nullopt, anchors,
                            time::unix_seconds(time::system_now()));
  }

  // pdfsig's signature verdicts, in file order.
  std::vector<std::string> pdfsig_verdicts(const fs::path& pdf) {
    const fs::path nss = dir_ / "nss";
    // The NSS database is made by the first call in a test and found again by later ones, which
    // use the same folder.
    if (!fs::exists(nss)) {
      fs::create_directories(nss);
      const std::string db = "sql:" + nss.string();
      EXPECT_EQ(testing::run_tool("certutil", {"-N", "-d", db, "--empty-password"}).code, 0);
      // CT,C,C marks the root as a trusted CA for TLS, mail and object signing, so that pdfsig can
      // build a chain to it.
      EXPECT_EQ(testing::run_tool("certutil", {"-A", "-d", db, "-n", "root", "-t", "CT,C,C", "-i",
                                               peers_->file("root.pem").string()})
                    .code,
                0);
    }
    const auto r = testing::run_tool("pdfsig", {"-nssdir", "sql:" + nss.string(), pdf.string()});
    std::vector<std::string> verdicts;
    for (std::size_t at = 0;
         (at = r.out.find("Signature Validation: ", at)) != std::string::npos;) {
      // 22 is the length of the searched text, so at lands on the verdict. The verdict runs to the
      // end of the line, and the next search starts behind the text just found.
      at += 22;
      verdicts.push_back(r.out.substr(at, r.out.find('\n', at) - at));
    }
    return verdicts;
  }

  void expect_valid(const fs::path& pdf, const std::vector<Entry>& expected) {
    const VerifyReport report = verify(pdf);
    const std::string json = report_json(report).dump();
    // Has to be an ASSERT: the loop below indexes report.signatures by the expected entries and
    // would run past the end of a shorter report.
    ASSERT_EQ(report.signature_count(), expected.size()) << json;
    EXPECT_EQ(report.note, std::nullopt) << json;
    std::size_t approvals = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const SignatureReport& s = report.signatures[i];
      EXPECT_EQ(s.kind, expected[i].kind) << i << ": " << json;
      EXPECT_EQ(s.verdict, Verdict::Gecerli) << i << ": " << json;
      EXPECT_TRUE(s.trusted) << i << ": " << json;
      EXPECT_EQ(s.level, expected[i].level) << i << ": " << json;
      EXPECT_EQ(s.post_sign_revision, expected[i].post_sign_revision) << i << ": " << json;
      EXPECT_FALSE(s.modified_after_signing) << i << ": " << json;
      EXPECT_EQ(s.revocation_status, expected[i].revocation) << i << ": " << json;
      if (s.kind == SignatureKind::Approval) ++approvals;
    }
    // pdfsig judges the approval signatures only.
    const auto verdicts = pdfsig_verdicts(pdf);
    // Only valid verdicts are counted, so other lines about a document timestamp do not matter.
    // For B-LTA the report has two signatures, but pdfsig must confirm exactly one.
    EXPECT_EQ(std::ranges::count(verdicts, "Signature is Valid."), approvals)
        << ::testing::PrintToString(verdicts);
  }

  fs::path dir_;
};

// LtvRevision is expected where the revision with the store comes last, as after B-LT. With B-LTA
// a document timestamp follows it, and the approval signature is back at None. The timestamp entry
// leaves revocation at its default, NotChecked.
TEST_F(EngineSigned, EachLevelVerifiesAtThatLevel) {
  const fs::path in = testing::pdf_fixtures() / "classic.pdf";
  constexpr auto kApproval = SignatureKind::Approval;
  constexpr auto kNone = PostSignRevision::None;
  expect_valid(sign(in, "bb.pdf", "B-B"), {{kApproval, SignatureLevel::BB, kNone}});
  expect_valid(sign(in, "bt.pdf", "B-T"), {{kApproval, SignatureLevel::BT, kNone}});
  constexpr auto kGood = RevocationStatus::Good;
  expect_valid(sign(in, "blt.pdf", "B-LT"),
               {{kApproval, SignatureLevel::BLT, PostSignRevision::LtvRevision, kGood}});
  expect_valid(sign(in, "blta.pdf", "B-LTA"),
               {{kApproval, SignatureLevel::BLTA, kNone, kGood},
                {SignatureKind::DocTimeStamp, SignatureLevel::BLTA, kNone}});
}

TEST_F(EngineSigned, FurtherSignaturesLeaveEveryOneValidAndUnmodified) {
  constexpr auto kApproval = SignatureKind::Approval;
  constexpr auto kNone = PostSignRevision::None;
  const fs::path first = sign(testing::pdf_fixtures() / "classic.pdf", "first.pdf", "B-T");
  // Adds a visible signature to a file already signed; its appearance on the page must not count
  // as a change to the first one.
  const fs::path second = sign(first, "second.pdf", "B-T", {"--visible", "1,0.1,0.1,0.3,0.1"});
  expect_valid(second,
               {{kApproval, SignatureLevel::BT, kNone}, {kApproval, SignatureLevel::BT, kNone}});
  const fs::path third = sign(second, "third.pdf", "B-LT");
  constexpr auto kGood = RevocationStatus::Good;
  // The first two were signed at B-T but are now expected at B-LT with Good, because the store
  // added with the third serves them too. Only the last one has a bare store behind it, hence
  // LtvRevision there alone.
  expect_valid(third, {{kApproval, SignatureLevel::BLT, kNone, kGood},
                       {kApproval, SignatureLevel::BLT, kNone, kGood},
                       {kApproval, SignatureLevel::BLT, PostSignRevision::LtvRevision, kGood}});
}

// The published attacks on PDF signatures, made from the engine's files:
// none leaves a signature that is GECERLI and unmodified.
TEST_F(EngineSigned, AttackedFilesNeverPassUnmodified) {
  namespace attacks = testing::pdf_attacks;
  using attacks::DictionaryEdit;
  const fs::path classic = testing::pdf_fixtures() / "classic.pdf";
  const Bytes bt = testing::read_file(sign(classic, "bt.pdf", "B-T"));
  const Bytes lta = testing::read_file(sign(classic, "lta.pdf", "B-LTA"));
  const Bytes certificate = testing::read_file(peers_->file("signer.der"));
  // The loops below reuse one file name for their cases, which works because verify reads the
  // whole file before the next case overwrites it.
  const auto written = [&](const Bytes& pdf, const std::string& name) {
    EXPECT_TRUE(file::write_all(dir_ / name, pdf));
    return dir_ / name;
  };

  // A page content signed in its later version, then pointed back at the
  // earlier one that the signed revision still holds.
  const auto original = kalvex::pdf::Document::parse(testing::read_file(classic)).value();
  const kalvex::pdf::Ref page = original.pages().value().front();
  const kalvex::pdf::Ref content =
      *original.object(page)->dict()->find("Contents")->get<kalvex::pdf::Ref>();
  // Zero stands for not found: offset 0 holds the PDF header, so no object can start there. The
  // offset stays valid in the later files because revisions are appended behind the original
  // bytes.
  std::uint64_t earlier_offset = 0;
  for (const kalvex::pdf::XrefEntry& entry : original.xref()) {
    if (entry.ref.number == content.number) earlier_offset = entry.offset;
  }
  ASSERT_NE(earlier_offset, 0u);
  const Bytes two_versions =
      attacks::redefine_object(
          testing::read_file(classic), content,
          "<</Length 38>>\nstream\nBT /F1 24 Tf 72 700 Td (LATER) Tj ET\nendstream")
          .value();
  // Signed while the later content is current. repoint_object then leads a new section to
  // earlier_offset, so the page shows text that was not current at signing, although no signed
  // byte has changed.
  const Bytes shadowed =
      testing::read_file(sign(written(two_versions, "two-versions.pdf"), "shadowed.pdf", "B-T"));
  // The second signature is made over a file that already holds the annotation; the first one must
  // still report the change.
  const Bytes annotated_then_signed = testing::read_file(sign(
      written(attacks::append_annotation(bt).value(), "annotated.pdf"), "resigned.pdf", "B-B"));

  const struct {
    std::string name;
    Bytes edited;
  } edits[] = {
      {"an appended annotation", attacks::append_annotation(bt).value()},
      {"an appended store that also replaces the page content",
       attacks::append_store_replacing_content(bt, certificate).value()},
      {"an annotation after the document timestamp", attacks::append_annotation(lta).value()},
      {"an annotation followed by a new signature", annotated_then_signed},
      {"a later section pointing the content at its earlier bytes",
       attacks::repoint_object(shadowed, content, earlier_offset).value()},
  };
  for (const auto& e : edits) {
    const VerifyReport report = verify(written(e.edited, "edited.pdf"));
    const std::string json = report_json(report).dump();
    ASSERT_GE(report.signature_count(), 1u) << e.name;
    // The signature the edit came after.
    const SignatureReport& attacked = report.signatures.front();
    EXPECT_EQ(attacked.post_sign_revision, PostSignRevision::UnmanagedChange) << e.name << json;
    EXPECT_TRUE(attacked.modified_after_signing) << e.name << json;
    EXPECT_NE(attacked.verdict, Verdict::Gecerli) << e.name << json;
    EXPECT_FALSE(attacked.trusted) << e.name << json;
  }

  // These edits touch the signature dictionary itself and need a verdict with a precise reason.
  // Without the blank the dictionary is still valid PDF, as < ends a name by itself, so it is read
  // and the failure shifts from format to hash.
  const struct {
    std::string name;
    Bytes damaged;
    SubIndication sub_indication;
  } damaged[] = {
      {"/Contents emptied",
       attacks::edit_signature_dictionary(bt, DictionaryEdit::EmptyContents).value(),
       SubIndication::FormatFailure},
      {"/Contents zeroed",
       attacks::edit_signature_dictionary(bt, DictionaryEdit::ZeroContents).value(),
       SubIndication::FormatFailure},
      {"/Contents removed",
       attacks::edit_signature_dictionary(bt, DictionaryEdit::RemoveContents).value(),
       SubIndication::FormatFailure},
      {"/Contents null",
       attacks::edit_signature_dictionary(bt, DictionaryEdit::NullContents).value(),
       SubIndication::FormatFailure},
      {"/ByteRange removed",
       attacks::edit_signature_dictionary(bt, DictionaryEdit::RemoveByteRange).value(),
       SubIndication::FormatFailure},
      {"/ByteRange null",
       attacks::edit_signature_dictionary(bt, DictionaryEdit::NullByteRange).value(),
       SubIndication::FormatFailure},
      {"a wrapped /ByteRange", attacks::wrap_byte_range(bt).value(), SubIndication::FormatFailure},
      {"\"/Contents<\" with no blank",
       attacks::edit_signature_dictionary(bt, DictionaryEdit::ContentsWithoutBlank).value(),
       SubIndication::HashFailure},
  };
  for (const auto& d : damaged) {
    const VerifyReport report = verify(written(d.damaged, "damaged.pdf"));
    const std::string json = report_json(report).dump();
    // A signature whose dictionary is damaged must still be reported. Dropping it would leave the
    // loop with nothing to check, and the file would seem unsigned.
    ASSERT_GE(report.signature_count(), 1u) << d.name << json;
    for (const SignatureReport& s : report.signatures) {
      EXPECT_EQ(s.verdict, Verdict::Gecersiz) << d.name << json;
      EXPECT_EQ(s.sub_indication, d.sub_indication) << d.name << json;
      EXPECT_FALSE(s.trusted) << d.name << json;
    }
  }
}

}  // namespace
}  // namespace kalvex::verify
