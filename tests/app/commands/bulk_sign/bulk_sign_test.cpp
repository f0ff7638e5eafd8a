// bulk_sign with a token worker whose operations a software key stands in
// for, a stored template, and the certificate gate's reading chosen per
// test: admission, the refusals before the run, the gate matrix with its
// audit entries, and the PIN state before the run.
#include "app/commands/bulk_sign/bulk_sign.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/presign_gate/verdict_message.hpp"
#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/templates/record_store.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/software_key.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::commands::bulk {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using presign::PresignVerdict;
using presign_gate::GateResult;

constexpr std::string_view kPin = "1234";

// A file that cannot be opened reads as empty text, so a missing audit log simply counts as no
// lines.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs the command against a temporary home folder and a scripted token. The token operations and
// the service callbacks capture the fixture and read its members when they are called, so a test
// can change flags_, gate_ or logged_in_ after SetUp and the next run sees it. The counters and
// events_ record what the run did and keep growing until a test resets them.
class BulkSign : public ::testing::Test {
 public:
  void SetUp() override {
    // HOME has to point at the temporary folder before a run, since the template store, the
    // reports and the audit log are all expected under its .kalvex-qes folder.
    env_.set("HOME", home_.path().string());
    const fs::path pki = kalvex::testing::pki_fixtures();
    const Bytes der = kalvex::testing::read_file(pki / "signer.der");
    const auto names = kalvex::testing::certificate_names(der).value();
    // The thumbprint is the hex SHA-256 of the DER bytes, and args() names the certificate by it.
    cert_ = {hex::encode(crypto::sha256(der)), names.subject, names.issuer, "", "", der, {1}, 0, 1};
    key_ = kalvex::testing::SoftwareKey::load(pki / "signer.key").value();
    docs_ = home_ / "docs";
    fs::create_directories(docs_);
    source_ = docs_ / "sozlesme.pdf";
    ASSERT_TRUE(file::write_all(
        source_, kalvex::testing::read_file(kalvex::testing::pdf_fixtures() / "classic.pdf")));
    save_template();
    // Built last, when cert_ and key_ already hold what its operations return.
    worker_.emplace(token_ops());
  }

  // Stores template t1 with one page and one slot. The slot's role, "Onaylayan", is the one args()
  // asks for; a different role has no slot here, and the refusal test relies on that.
  void save_template() {
    templates::Template t;
    t.id = "t1";
    t.name = "Sözleşme";
    t.pages.push_back({0, 612, 792, 0, 0, 0, {}});
    templates::Slot slot;
    slot.slot_id = "s1";
    slot.role_name = "Onaylayan";
    slot.rect_fraction = {0.1, 0.1, 0.3, 0.1};
    t.slots.push_back(slot);
    ASSERT_TRUE(templates::template_store_in(home_ / ".kalvex-qes").save(t));
  }

  // Stands in for the token: listing, PIN flags and signing are answered from the fixture's
  // members, with no module loaded. Listings and flag reads are counted on each call, but
  // signatures only after the PIN has matched, so signatures_ does not include refused logins.
  worker::TokenOps token_ops() {
    worker::TokenOps ops;
    ops.list = [this] {
      ++listings_;
      worker::CertListing listing;
      listing.certificates = {cert_};
      // The route carries vendor_ as it is at the time of the listing, which is how a test chooses
      // the middleware the run believes it talks to.
      listing.routes[cert_.thumbprint] = {"/fake/module.so", 0, vendor_};
      listing.answered = true;
      return listing;
    };
    ops.read_pin_flags = [this](const worker::CertRoute&) -> pkcs11::Result<std::uint64_t> {
      ++flag_reads_;
      return flags_;
    };
    ops.sign = [this](const fs::path&, ByteView hash, ByteView,
                      const SecretBuffer& pin) -> pkcs11::Result<Bytes> {
      if (pin.view() != kPin) {
        return std::unexpected(pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::LoginFailed));
      }
      ++signatures_;
      return key_->sign_digest(hash).value();
    };
    return ops;
  }

  // Arguments that sign source_ successfully with the fixture's defaults. Tests change one or two
  // members of the result, so a refusal can be traced to that change.
  BulkSignArgs args(std::vector<fs::path> paths = {}) {
    BulkSignArgs a;
    a.file_paths = paths.empty() ? std::vector<fs::path>{source_} : std::move(paths);
    a.template_id = "t1";
    a.role_name = "Onaylayan";
    a.cert_thumbprint = cert_.thumbprint;
    a.pin = SecretBuffer::take(std::string(kPin));
    return a;
  }

  // Hands the fixture's own flags and callbacks to the command. running_ is an atomic and cannot
  // be copied, so the command works on the fixture's flag itself, and tests can set it beforehand
  // and inspect it afterwards.
  std::expected<BulkSignSummary, std::string> run(BulkSignArgs a) {
    BulkSignServices services{
        .running = running_,
        .cancel = cancel_,
        .logged_in = [this] { return logged_in_; },
        .token_worker = *worker_,
        .signer_mode = kalvex::bulk::orchestrator::SignerMode::CachedPinRelogin,
        .send =
            [this](const kalvex::bulk::events::BatchEvent& event) {
              // Parsed as ordered_json, which keeps the members in the order they were written.
              // That lets a test compare an event's dump with exact text.
              events_.push_back(Json::parse(kalvex::bulk::events::to_json(event)));
            },
        .gate =
            [this](ByteView, const std::vector<Bytes>& pool, std::int64_t) {
              // The gate's answer is scripted, but the size of the certificate pool it is given is
              // kept. The signing test expects 1, matching the single certificate in the listing.
              gate_pool_ = pool.size();
              return gate_;
            },
        .session_tokens = nullptr,
        .load_credential =
            [](std::string_view) { return std::optional<tsa_credential::TsaCredential>(); },
        .peers = {},
    };
    return bulk_sign(std::move(a), services);
  }

  std::vector<std::string> audit_lines() {
    return lines_of(read_text(home_ / ".kalvex-qes" / "audit.log"));
  }

  // Declared first and therefore destroyed last, so the folder outlives the members that may still
  // use it.
  kalvex::testing::TempDir home_{"bulk-sign"};
  kalvex::testing::EnvOverrides env_;
  pkcs11::CertInfo cert_;
  std::optional<kalvex::testing::SoftwareKey> key_;
  fs::path docs_, source_;
  pkcs11::ModuleVendor vendor_ = pkcs11::ModuleVendor::Unknown;
  std::uint64_t flags_ = 0;
  int listings_ = 0, flag_reads_ = 0, signatures_ = 0;
  bool logged_in_ = true;
  // The members are, in order: gate disabled, revocation source reachable, verdict. This default
  // lets a run pass without confirmation and without an override in the audit log.
  GateResult gate_{false, std::nullopt, PresignVerdict::Valid};
  std::size_t gate_pool_ = 0;
  std::atomic<bool> running_{false};
  kalvex::bulk::CancelFlag cancel_;
  // Declared after the certificate, the key and the counters, so it is destroyed before the state
  // its operations reach through the captured pointer.
  std::optional<worker::TokenWorker> worker_;
  std::vector<Json> events_;
};

TEST_F(BulkSign, SignsTheFilesAndAnswersTheRunsSummary) {
  const auto summary = run(args());
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->ok, 1u);
  EXPECT_FALSE(summary->aborted_code);
  ASSERT_TRUE(summary->report_path);
  EXPECT_EQ(summary->report_path->parent_path(), home_ / ".kalvex-qes" / "reports");
  EXPECT_EQ(signatures_, 1);
  EXPECT_EQ(gate_pool_, 1u);
  // Compared as text, which fixes the order of the keys as well as their values.
  EXPECT_EQ(events_.front().dump(), R"({"type":"started","total":1,"mode":"cached_pin_relogin"})");
  EXPECT_EQ(events_.back()["type"], "finished");
  EXPECT_FALSE(running_.load());
}

TEST_F(BulkSign, ASecondCallWhileOneRunsIsRefusedAndChangesNothing) {
  // Poses as a run in progress. The refused call has to leave the flag set, because it belongs to
  // the other run; clearing it would let a third call start beside that run. With no listing made,
  // the refusal is also shown to come before the token is asked.
  running_ = true;
  const auto refused = run(args());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Zaten bir toplu imzalama işlemi sürüyor. Lütfen tamamlanmasını bekleyin.");
  EXPECT_TRUE(running_.load());
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(listings_, 0);
}

// Refusals before the run: no event, nothing written, the flag released.
TEST_F(BulkSign, RefusesBeforeTheRunWithTheUsersText) {
  struct Case {
    std::function<void(BulkSign&, BulkSignArgs&)> change;
    std::string error;
  };
  // Each case spoils one thing in an otherwise good call. The path containing ".." is refused even
  // though it leads to the existing source file, so the spelling of the path is what counts.
  const Case cases[] = {
      {[](BulkSign&, BulkSignArgs& a) { a.file_paths = {"docs/a.pdf"}; },
       "Geçersiz dosya yolu: docs/a.pdf"},
      {[](BulkSign& t, BulkSignArgs& a) {
         a.file_paths = {t.docs_ / ".." / "docs" / "sozlesme.pdf"};
       },
       "Geçersiz dosya yolu: " + (docs_ / ".." / "docs" / "sozlesme.pdf").string()},
      {[](BulkSign& t, BulkSignArgs&) { t.logged_in_ = false; },
       "İmzalamak için lütfen önce giriş yapın."},
      {[](BulkSign&, BulkSignArgs& a) {
         // Upper case turns the hex letters a to f into other characters, so the thumbprint no
         // longer equals the listed one: the comparison is case-sensitive.
         for (char& c : a.cert_thumbprint) c = static_cast<char>(std::toupper(c));
       },
       "Seçilen sertifika token üzerinde bulunamadı. Cihazın takılı olduğundan emin olun."},
      {[](BulkSign&, BulkSignArgs& a) { a.role_name = "Müdür"; }, "Bu şablonda 'Müdür' rolü yok"},
      {[](BulkSign&, BulkSignArgs& a) { a.level = "b-t"; }, "Bu imza türü henüz desteklenmiyor."},
      {[](BulkSign&, BulkSignArgs& a) {
         // The source lies in docs, so a mirrored root named "docs" would be the source folder
         // itself.
         a.output_placement = {kalvex::bulk::pipeline::OutputPlacementArg::Kind::MirroredRoot,
                               "docs"};
       },
       "Çıktı klasörü kaynak klasörün kendisi ya da içinde olamaz. Başka bir klasör adı seçin."},
  };
  for (const Case& c : cases) {
    // One case logs the user out on the shared fixture; without this reset the cases after it
    // would get the login refusal instead of their own.
    logged_in_ = true;
    BulkSignArgs a = args();
    c.change(*this, a);
    const auto result = run(std::move(a));
    ASSERT_FALSE(result) << c.error;
    EXPECT_EQ(result.error(), c.error);
    EXPECT_TRUE(events_.empty()) << c.error;
    EXPECT_FALSE(running_.load());
  }
  EXPECT_EQ(signatures_, 0);
  EXPECT_FALSE(fs::exists(docs_ / "imzali"));
  // Counts the entries of docs_: the source PDF alone, so a refused call left no output beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(docs_), {}), 1);
}

TEST_F(BulkSign, ACancelLeftFromBeforeTheCallDoesNotStopTheRun) {
  // The flag is still set when the call begins, so the run has to drop the old request before it
  // starts watching for a new one.
  cancel_.request();
  const auto summary = run(args());
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->ok, 1u);
}

// The gate's reading against the user's confirmation: what stops the run,
// with which code and reason, and which override is audited.
TEST_F(BulkSign, TheCertificateGateStopsOrIsOverriddenAsTheMatrixSays) {
  struct Case {
    bool disabled;
    PresignVerdict verdict;
    // Has three states. It is empty for verdicts that do not turn on revocation data, and
    // otherwise helps choose the wording of the reason.
    std::optional<bool> reachable;
    bool confirmed;
    std::optional<std::string> code;  // none: the run goes on
    std::string reason;
    // The code expected in the audit log; none when nothing was overridden, which includes every
    // stopped run.
    std::optional<std::string> audited;
  };
  // Takes the expected reason from the same function that words verdicts, so rewording a message
  // does not break the test. The disabled gate has no verdict to word, and its reason is spelled
  // out below.
  const auto worded = [](PresignVerdict verdict, std::optional<bool> reachable) {
    return std::string(presign_gate::verdict_message_tr(verdict, reachable).value());
  };
  // Confirmation gets a run past two readings: a disabled gate and unavailable revocation data. It
  // does not help with Revoked, which is confirmed here and still stops with SERTIFIKA_GECERSIZ.
  // An unavailable status stops with the same code whether or not the source was reachable; the
  // reachable flag goes into the wording alone.
  const Case cases[] = {
      {false, PresignVerdict::Valid, {}, false, {}, "", {}},
      {true,
       PresignVerdict::Valid,
       {},
       false,
       "CERT_CONFIRM_REQUIRED_DISABLED",
       "Uygulamada imza öncesi sertifika kontrolü kapalı; sertifikanız hiç denetlenmedi.",
       {}},
      {true, PresignVerdict::Valid, {}, true, {}, "", "CERT_GATE_OVERRIDE_GATE_DISABLED"},
      {false,
       PresignVerdict::RevocationUnavailable,
       true,
       false,
       "CERT_CONFIRM_REQUIRED_UNVERIFIABLE",
       worded(PresignVerdict::RevocationUnavailable, true),
       {}},
      {false,
       PresignVerdict::RevocationUnavailable,
       false,
       false,
       "CERT_CONFIRM_REQUIRED_UNVERIFIABLE",
       worded(PresignVerdict::RevocationUnavailable, false),
       {}},
      {false,
       PresignVerdict::RevocationUnavailable,
       true,
       true,
       {},
       "",
       "CERT_GATE_OVERRIDE_REVOCATION_UNAVAILABLE"},
      {false,
       PresignVerdict::Revoked,
       {},
       true,
       "SERTIFIKA_GECERSIZ",
       worded(PresignVerdict::Revoked, {}),
       {}},
      {false,
       PresignVerdict::Untrusted,
       {},
       false,
       "SERTIFIKA_GECERSIZ",
       worded(PresignVerdict::Untrusted, {}),
       {}},
  };
  for (const Case& c : cases) {
    events_.clear();
    // Removes the previous case's lines, as the overrides counted below must come from this run.
    fs::remove_all(home_ / ".kalvex-qes" / "audit.log");
    gate_ = {c.disabled, c.reachable, c.verdict};
    BulkSignArgs a = args();
    a.confirm_revocation_unavailable = c.confirmed;
    // signatures_ is not reset between cases, so the checks compare with the count before the run.
    const int signed_before = signatures_;
    const auto summary = run(std::move(a));
    ASSERT_TRUE(summary) << summary.error();
    SCOPED_TRACE(c.code.value_or("runs"));
    if (c.code) {
      // The abort is the sole event: a run stopped by the gate does not even announce that it
      // started. The call still answers with a summary, not an error.
      ASSERT_EQ(events_.size(), 1u);
      EXPECT_EQ(
          events_[0],
          (Json{
              {"type", "batch_aborted"}, {"code", *c.code}, {"reason_tr", c.reason}, {"done", 0}}));
      EXPECT_EQ(summary_json(*summary), R"({"ok":0,"failed":0,"skipped":0,"aborted_code":")" +
                                            *c.code + R"(","report_path":null,"error_dirs":[]})");
      EXPECT_EQ(signatures_, signed_before);
    } else {
      EXPECT_EQ(summary->ok, 1u);
      EXPECT_EQ(signatures_, signed_before + 1);
    }
    const auto audit = audit_lines();
    std::size_t overrides = 0;
    for (const auto& line : audit) {
      if (line.find("CERT_GATE_OVERRIDE_") == std::string::npos) continue;
      ++overrides;
      // Has to stop the test here when no override was expected, because the next check
      // dereferences the code.
      ASSERT_TRUE(c.audited);
      EXPECT_NE(line.find(R"("error":")" + *c.audited + '"'), std::string::npos) << line;
      EXPECT_NE(line.find(cert_.thumbprint), std::string::npos) << line;
      // An override concerns the whole run, so its line names the certificate but carries no file.
      EXPECT_EQ(line.find(R"("file")"), std::string::npos) << line;
    }
    EXPECT_EQ(overrides, c.audited ? 1u : 0u);
  }
}

// The token's flags before the run give the first gate; the middlewares that
// report it reliably are not asked again between files.
TEST_F(BulkSign, ThePinStateBeforeTheRunAndTheReReadBetweenFiles) {
  struct Case {
    std::uint64_t flags;
    pkcs11::ModuleVendor vendor;
    std::string gate;
    int reads;  // before the run, and one per file with the re-read
  };
  // 0x30000 contains the bit 0x10000, which alone gives warn_low, yet the result is the stricter
  // hard_stop_final_try. The reads show whether the flags were asked for again: Etugra stays at 1
  // with clean flags while Akis goes to 2. At the hard stop the count stays at 1 for Unknown, a
  // vendor that is re-read under warn_low.
  const Case cases[] = {
      {0, pkcs11::ModuleVendor::Etugra, "ok", 1},
      {0, pkcs11::ModuleVendor::Akis, "ok", 2},
      {0x10000, pkcs11::ModuleVendor::Unknown, "warn_low", 2},
      {0x30000, pkcs11::ModuleVendor::Unknown, "hard_stop_final_try", 1},
      {0x60000, pkcs11::ModuleVendor::Eguven, "locked_refuse", 1},
  };
  for (const Case& c : cases) {
    events_.clear();
    flag_reads_ = 0;
    flags_ = c.flags;
    vendor_ = c.vendor;
    // Destroys the previous worker before building the next, so nothing it held from the last case
    // can affect the reads counted here.
    worker_.emplace(token_ops());
    const auto summary = run(args());
    ASSERT_TRUE(summary) << summary.error();
    ASSERT_GE(events_.size(), 2u);
    // The first event announces the run; the gate comes with the second, hence the size check
    // above.
    EXPECT_EQ(events_[1]["gate"], c.gate) << c.flags;
    EXPECT_EQ(flag_reads_, c.reads) << c.flags;
  }
}

}  // namespace
}  // namespace kalvex::commands::bulk
