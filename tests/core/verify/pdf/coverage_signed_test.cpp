// Files signed by the engine (through the pades-sign tool) against the
// loopback timestamp authority, OCSP responder and CRL server, and the
// attack files made from them, as discovery and coverage judge them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/file.hpp"
#include "core/verify/pdf/discover.hpp"
#include "platform/pdf/document.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pdf_attacks/pdf_attacks.hpp"
#include "tests/support/pki_peers.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::verify::pdf {
namespace {

namespace fs = std::filesystem;
namespace attacks = testing::pdf_attacks;
using attacks::DictionaryEdit;

// One entry as the tests compare it.
struct Seen {
  // False for an entry that discovery could not read. The coverage and store fields then keep
  // their defaults and say nothing about the file.
  bool readable = true;
  bool is_doc_timestamp = false;
  Coverage coverage = Coverage::CoversEof;
  bool dss_added_after = false;
  // Positions in the list of entries: {1} means that the second entry is the document timestamp
  // over the store.
  std::vector<std::size_t> dss_timestamped_by;
  bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. It prints
// only how many timestamps there are, so two values differing just in the positions look the same.
void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{readable=" << s.readable << " ts=" << s.is_doc_timestamp
      << " coverage=" << static_cast<int>(s.coverage) << " dss_after=" << s.dss_added_after
      << " stamped_by=" << s.dss_timestamped_by.size() << "}";
}

Seen approval(Coverage coverage, bool dss_added_after = false,
              std::vector<std::size_t> dss_timestamped_by = {}) {
  return {true, false, coverage, dss_added_after, std::move(dss_timestamped_by)};
}
Seen stamp(Coverage coverage) { return {true, true, coverage, false, {}}; }
// CoversEof is only a filler here; it has to match what seen() puts in for unreadable entries.
const Seen kUnreadable{false, false, Coverage::CoversEof, false, {}};
const Seen kCoversEof = approval(Coverage::CoversEof);

// Flattens the two kinds of entry into one comparable list, in the order of discovery. Its check
// of the count against the entries runs for each file passed through it.
std::vector<Seen> seen(const Bytes& pdf) {
  const PdfSignatures found = discover_signatures(pdf);
  EXPECT_EQ(found.found, found.entries.size());
  std::vector<Seen> out;
  for (const SignatureEntry& entry : found.entries) {
    if (const auto* s = std::get_if<SignatureInstance>(&entry)) {
      out.push_back(
          {true, s->is_doc_timestamp, s->coverage, s->dss_added_after, s->dss_timestamped_by});
    } else {
      out.push_back({false,
                     std::get<UnreadableSignature>(entry).is_doc_timestamp,
                     Coverage::CoversEof,
                     false,
                     {}});
    }
  }
  return out;
}

// Signs through the command-line tool against the peers of the base class, so the files under test
// come from the real signing path.
class SignedFiles : public testing::PkiPeersTest {
 protected:
  void SetUp() override {
    PkiPeersTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be looked
    // for before going on.
    if (HasFatalFailure()) return;
    dir_.emplace("kalvex-coverage");
  }

  // `pdf` signed once more at `level`; the second and later signatures of a
  // file are visible when `visible`.
  Bytes sign(const Bytes& pdf, std::string_view level, bool visible = false) {
    // The counter is raised here and reused for the output name, so the two files of a call share
    // a number and later calls do not overwrite them.
    const fs::path in = *dir_ / ("in-" + std::to_string(++files_) + ".pdf");
    const fs::path out = *dir_ / ("out-" + std::to_string(files_) + ".pdf");
    EXPECT_TRUE(file::write_all(in, pdf));
    std::vector<std::string> args = {"--in",    in.string(),
                                     "--out",   out.string(),
                                     "--key",   peers_->file("signer.key").string(),
                                     "--cert",  peers_->file("signer.pem").string(),
                                     "--chain", peers_->file("chain.pem").string(),
                                     "--level", std::string(level),
                                     "--tsa",   peers_->tsa_url()};
    if (visible) args.insert(args.end(), {"--visible", "1,0.1,0.1,0.3,0.1"});
    const auto run = testing::run_program(fs::path(KALVEX_BIN_DIR) / "pades-sign", args);
    EXPECT_EQ(run.code, 0) << run.err;
    // The tool prints the level of the file it made. Comparing it with the requested one catches a
    // signature that came out at another level.
    EXPECT_EQ(run.out, std::string(level) + "\n") << run.err;
    return testing::read_file(out);
  }

  static Bytes classic() { return testing::read_file(testing::pdf_fixtures() / "classic.pdf"); }

  // How many signatures pdfsig finds cryptographically valid.
  std::size_t valid_for_pdfsig(const Bytes& pdf) {
    // Uses the same counter as sign(), under another prefix, so the names do not clash.
    const fs::path path = *dir_ / ("check-" + std::to_string(++files_) + ".pdf");
    EXPECT_TRUE(file::write_all(path, pdf));
    const auto out = testing::run_tool("pdfsig", {path.string()}).out;
    std::size_t valid = 0;
    // Counts occurrences of the message in the tool's text; each search starts one character after
    // the last match.
    for (std::size_t p = out.find("Signature is Valid."); p != std::string::npos;
         p = out.find("Signature is Valid.", p + 1)) {
      ++valid;
    }
    return valid;
  }

  std::optional<testing::TempDir> dir_;
  int files_ = 0;
};

TEST_F(SignedFiles, EachLevelCoversWhatFollowsItsSignature) {
  // B-LT appends a validation store behind the signature, which is LtvRevision. B-LTA adds a
  // document timestamp over that, so the approval becomes Superseded and the timestamp, as entry
  // 1, covers the end of the file.
  const struct {
    std::string_view level;
    std::vector<Seen> expected;
  } cases[] = {
      {"B-B", {kCoversEof}},
      {"B-T", {kCoversEof}},
      {"B-LT", {approval(Coverage::LtvRevision, true)}},
      {"B-LTA", {approval(Coverage::Superseded, true, {1}), stamp(Coverage::CoversEof)}},
  };
  for (const auto& c : cases) {
    const Bytes pdf = sign(classic(), c.level);
    EXPECT_EQ(seen(pdf), c.expected) << c.level;
    const PdfSignatures found = discover_signatures(pdf);
    // The store holds certificates exactly from B-LT upwards.
    EXPECT_EQ(found.dss.certs.empty(), c.level == "B-B" || c.level == "B-T") << c.level;
    EXPECT_FALSE(found.note);
    // Stays at one for B-LTA too: the document timestamp does not add to this count.
    EXPECT_EQ(valid_for_pdfsig(pdf), 1u) << c.level;
  }
}

TEST_F(SignedFiles, FurtherSignaturesLeaveTheEarlierOnesUnmodified) {
  const Bytes once = sign(classic(), "B-T");
  const Bytes twice = sign(once, "B-T", true);
  const Bytes thrice = sign(twice, "B-LT", true);
  // The store that the third signature brings lies behind all three, so the first two also report
  // a store added after them. In `twice`, which has no store, that flag stays false.
  const Seen superseded = approval(Coverage::Superseded, true);
  EXPECT_EQ(seen(thrice),
            (std::vector<Seen>{superseded, superseded, approval(Coverage::LtvRevision, true)}));
  EXPECT_EQ(seen(twice), (std::vector<Seen>{approval(Coverage::Superseded), kCoversEof}));
  EXPECT_EQ(valid_for_pdfsig(thrice), 3u);

  // A store merged into the earlier one, then an archive timestamp over both.
  const Bytes lt = sign(classic(), "B-LT");
  // This step adds a signature, store data and a document timestamp. The entries are then two
  // approvals and the timestamp at position 2, which both approvals name.
  const Bytes lta = sign(lt, "B-LTA", true);
  EXPECT_EQ(seen(lta), (std::vector<Seen>{approval(Coverage::Superseded, true, {2}),
                                          approval(Coverage::Superseded, true, {2}),
                                          stamp(Coverage::CoversEof)}));
  EXPECT_EQ(valid_for_pdfsig(lta), 2u);
}

// Forms with fields, indirect /Annots and AcroForm, other generations, line
// ends and cross-reference streams: a second signature changes the form
// only as signatures do.
TEST_F(SignedFiles, ASecondSignatureIsAllowedWhateverTheFormLooksLike) {
  // Each file is signed twice, and the first signature must come out Superseded and not
  // UnmanagedChange, since a false alarm here would flag ordinary countersigning.
  for (const char* name : {"form.pdf", "objstm-form.pdf", "rotated.pdf", "xref-stream.pdf",
                           "cr.pdf", "no-eol.pdf", "offset-box.pdf"}) {
    const Bytes once = sign(testing::read_file(testing::pdf_fixtures() / name), "B-T");
    const Bytes twice = sign(once, "B-T", true);
    EXPECT_EQ(seen(twice), (std::vector<Seen>{approval(Coverage::Superseded), kCoversEof})) << name;
  }
}

TEST_F(SignedFiles, LaterEditsAreUnmanagedChanges) {
  const Bytes bt = sign(classic(), "B-T");
  const Bytes lta = sign(classic(), "B-LTA");
  const Bytes lt = sign(classic(), "B-LT");
  // The store revision's startxref pointed at nothing: it loads only repaired.
  Bytes lt_damaged = lt;
  // The last startxref belongs to the store revision. Adding 10, the length of the keyword and its
  // line end, leads to the first digit of the offset.
  const std::size_t startxref = as_text(lt_damaged).rfind("startxref\n") + 10;
  // Overwriting a digit keeps the file's length, so the signed ranges still fit and only the
  // lookup of the last section breaks.
  lt_damaged[startxref] = '9';
  const Bytes certificate = testing::read_file(peers_->file("signer.der"));

  const auto original = kalvex::pdf::Document::parse(classic()).value();
  const kalvex::pdf::Ref page = original.pages().value().front();
  const kalvex::pdf::Ref content =
      *original.object(page)->dict()->find("Contents")->get<kalvex::pdf::Ref>();
  // Zero means not found: the file starts with its header, so no object can lie at offset 0. The
  // assertion below relies on that.
  std::uint64_t earlier_offset = 0;
  for (const kalvex::pdf::XrefEntry& entry : original.xref()) {
    if (entry.ref.number == content.number) earlier_offset = entry.offset;
  }
  ASSERT_NE(earlier_offset, 0u);
  // The content object is redefined before signing. Both versions thus lie inside the signed
  // bytes, and the later one is what the signed revision shows.
  const Bytes two_versions =
      attacks::redefine_object(
          classic(), content,
          "<</Length 38>>\nstream\nBT /F1 24 Tf 72 700 Td (LATER) Tj ET\nendstream")
          .value();
  // An appended section can bring the earlier version back just by pointing at its old offset,
  // without adding any page content. The offset stays right because later revisions are appended
  // and do not move it.
  const Bytes shadowed = sign(two_versions, "B-T");
  // The form's page is stored under generation 1.
  const Bytes form = sign(testing::read_file(testing::pdf_fixtures() / "form.pdf"), "B-T");

  const Seen unmanaged = approval(Coverage::UnmanagedChange);
  // After a new signature is put on top, the last entry covers the end of the file while the
  // earlier one still reports the change. Changes appended after a document timestamp mark both
  // the approval and the timestamp.
  const struct {
    std::string_view name;
    Bytes edited;
    std::vector<Seen> expected;
  } cases[] = {
      {"an appended annotation", attacks::append_annotation(bt).value(), {unmanaged}},
      {"an appended store that also replaces the page content",
       attacks::append_store_replacing_content(bt, certificate).value(),
       {approval(Coverage::UnmanagedChange, true)}},
      {"an annotation after the document timestamp",
       attacks::append_annotation(lta).value(),
       {approval(Coverage::UnmanagedChange, true, {1}), stamp(Coverage::UnmanagedChange)}},
      {"an annotation, then a new signature",
       sign(attacks::append_annotation(bt).value(), "B-B"),
       {unmanaged, kCoversEof}},
      {"a store revision that loads only repaired",
       lt_damaged,
       {approval(Coverage::UnmanagedChange, true)}},
      {"a page turned, then a new signature",
       sign(attacks::rotate_first_page(form).value(), "B-B"),
       {unmanaged, kCoversEof}},
      {"a later section pointing the content at its earlier version",
       attacks::repoint_object(shadowed, content, earlier_offset).value(),
       {unmanaged}},
      {"bytes appended without a section",
       [&] {
         // A single line end behind the signed file is enough: bytes that belong to no section
         // count as a change.
         Bytes b = bt;
         b.push_back('\n');
         return b;
       }(),
       {unmanaged}},
  };
  // The control for the repointing row: two versions inside the signed range are no finding by
  // themselves, so the verdict there comes from the added section.
  ASSERT_EQ(seen(shadowed), std::vector<Seen>{kCoversEof});
  for (const auto& c : cases) EXPECT_EQ(seen(c.edited), c.expected) << c.name;
}

// A signed page that names an object no revision defines shows whatever a
// later section puts under that number, however that section dresses it.
TEST_F(SignedFiles, ALaterObjectUnderANumberTheSignedRevisionNamesIsAChange) {
  // A number that the fixture does not define, so the signed page's reference to it is empty until
  // a later section fills it.
  constexpr std::uint32_t kLate = 500;
  const Bytes certificate = testing::read_file(peers_->file("signer.der"));
  const auto made = [](const attacks::Edited& edited) {
    // An attack that could not be made is recorded as a failure and becomes empty bytes. The error
    // is read only then, because GoogleTest evaluates the streamed part on failure.
    EXPECT_TRUE(edited.has_value()) << edited.error();
    return edited.value_or(Bytes{});
  };
  const Bytes naming = sign(made(attacks::refer_to_undefined(classic(), kLate)), "B-T");
  // The control: the same store and object over a page without the reference. It must stay
  // LtvRevision, so it is the reference that makes the difference.
  const Bytes plain = sign(classic(), "B-T");
  ASSERT_EQ(seen(naming), std::vector<Seen>{kCoversEof});
  const struct {
    std::string_view name;
    Bytes edited;
    Coverage coverage;
  } cases[] = {
      {"listed in a new store",
       made(attacks::append_store_defining(naming, kLate, certificate, "/Type/XObject", true)),
       Coverage::UnmanagedChange},
      {"typed as an object stream",
       made(attacks::append_store_defining(naming, kLate, certificate, "/Type/ObjStm/N 0/First 0",
                                           false)),
       Coverage::UnmanagedChange},
      {"typed as a cross-reference stream",
       made(attacks::append_store_defining(naming, kLate, certificate, "/Type/XRef/W[1 1 1]/Size 1",
                                           false)),
       Coverage::UnmanagedChange},
      {"a store over a page that names nothing undefined",
       made(attacks::append_store_defining(plain, kLate, certificate, "/Type/XObject", true)),
       Coverage::LtvRevision},
  };
  for (const auto& c : cases) {
    // The store is reported as added later in all rows, also where the coverage calls the revision
    // an unmanaged change.
    EXPECT_EQ(seen(c.edited), std::vector<Seen>{approval(c.coverage, true)}) << c.name;
  }
}

// A damaged signature must remain visible as an entry; dropping it would make the file look as if
// it had not been signed.
TEST_F(SignedFiles, DamagedSignatureDictionariesStayAsUnreadableEntries) {
  const Bytes bt = sign(classic(), "B-T");
  const struct {
    std::string_view name;
    DictionaryEdit edit;
  } cases[] = {
      {"/Contents emptied", DictionaryEdit::EmptyContents},
      {"/Contents zeroed", DictionaryEdit::ZeroContents},
      {"/Contents removed", DictionaryEdit::RemoveContents},
      {"/Contents null", DictionaryEdit::NullContents},
      {"/ByteRange removed", DictionaryEdit::RemoveByteRange},
      {"/ByteRange null", DictionaryEdit::NullByteRange},
  };
  for (const auto& c : cases) {
    // Expects exactly one entry, so the damage may neither hide the signature nor list it twice.
    EXPECT_EQ(seen(attacks::edit_signature_dictionary(bt, c.edit).value()),
              std::vector<Seen>{kUnreadable})
        << c.name;
  }
  // Wrapped: both arrays pair with the shortened value, neither signs up to
  // the value's end.
  EXPECT_EQ(seen(attacks::wrap_byte_range(bt).value()),
            (std::vector<Seen>{kUnreadable, kUnreadable}));
  // Without the blank the value is still found; the moved blank changed
  // signed bytes, which the digest check tells.
  EXPECT_EQ(
      seen(attacks::edit_signature_dictionary(bt, DictionaryEdit::ContentsWithoutBlank).value()),
      std::vector<Seen>{kCoversEof});
}

}  // namespace
}  // namespace kalvex::verify::pdf
