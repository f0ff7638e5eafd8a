// sign_pdf against the test PKI's loopback timestamp authority, OCSP
// responder and CRL server, with the token worker's operations standing in
// for a token (a software key signs) and the gate's reading chosen per test.
#include "app/commands/sign/sign_pdf.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/commands/audit/audit_event.hpp"
#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/tsp/http_tsa_client.hpp"
#include "core/tsp/tsa.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pki_peers.hpp"
#include "tests/support/software_key.hpp"
#include "tests/support/unprivileged_user.hpp"

namespace kalvex::commands::sign {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kPin = "1234";
// Single bits of the token's PIN flag word, so a test can combine them, as in kFinalTry |
// kCountLow.
constexpr std::uint64_t kFinalTry = 0x20000, kCountLow = 0x10000, kLocked = 0x40000;

// The token: one certificate; the PIN flags before and after a refused PIN.
struct Token {
  pkcs11::CertInfo cert;
  std::vector<pkcs11::Result<std::uint64_t>> flags{0};  // one reading per call; the last repeats
  std::size_t flag_reads = 0;
  // Empty until SetUp has loaded the signer's key; signing before that would dereference nothing.
  std::optional<testing::SoftwareKey> key;
  int signatures = 0;
};

// The operations hold a reference to the token, so it has to outlive them, and a change a test
// makes to it afterwards shows at the next call.
worker::TokenOps token_ops(Token& token) {
  worker::TokenOps ops;
  ops.list = [&token] {
    worker::CertListing listing;
    listing.certificates = {token.cert};
    // The route is keyed by the certificate's thumbprint. Its module path is a placeholder: the
    // operations below ignore the path they are given.
    listing.routes[token.cert.thumbprint] = {"/fake/module.so", 0, pkcs11::ModuleVendor::Unknown};
    listing.answered = true;
    return listing;
  };
  ops.read_pin_flags = [&token](const worker::CertRoute&) {
    // Readings are taken in order and the last one repeats: with {0, kLocked} the first call gives
    // 0, the second and later ones kLocked. The list must not be empty, or size() - 1 wraps around
    // and the index runs past the end.
    const std::size_t at = std::min(token.flag_reads++, token.flags.size() - 1);
    return token.flags[at];
  };
  ops.sign = [&token](const std::filesystem::path&, ByteView hash, ByteView,
                      const SecretBuffer& pin) -> pkcs11::Result<Bytes> {
    // A wrong PIN returns before the counter moves, so signatures counts accepted PINs and not
    // attempts.
    if (pin.view() != kPin)
      return std::unexpected(pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::LoginFailed));
    ++token.signatures;
    return token.key->sign_digest(hash).value();
  };
  return ops;
}

// Runs whole signings with chosen surroundings. A test sets the switches (the gate's reading,
// login, tokens, the dialog's answer), calls sign() with a request, and then looks at the outcome,
// the reported steps, the proposed names and the audit log. The records pile up over several
// sign() calls in one test, so a test that wants one run's steps clears them first.
class SignPdf : public testing::PkiPeersTest {
 protected:
  void SetUp() override {
    testing::PkiPeersTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function. Without this check the lines
    // below would go on to use peers_ that may not have been started.
    if (HasFatalFailure()) return;
    env_.set("HOME", home_.path().string());
    const Bytes der = testing::read_file(peers_->file("signer.der"));
    auto names = testing::certificate_names(der).value();
    // The thumbprint is the lower-case hex SHA-256 of the certificate's DER bytes; request() sends
    // this same text to select the certificate.
    token_.cert = {
        hex::encode(crypto::sha256(der)), names.subject, names.issuer, "", "", der, {1}, 0, 1};
    token_.key = testing::SoftwareKey::load(peers_->file("signer.key")).value();
    // The name has two dots so that a test can see which part is dropped for the proposed name:
    // only ".pdf" goes.
    source_ = home_ / "sozlesme.son.pdf";
    ASSERT_TRUE(
        file::write_all(source_, testing::read_file(testing::pdf_fixtures() / "rotated.pdf")));
    save_to_ = home_ / "out" / "imzali.pdf";
    std::filesystem::create_directories(save_to_.parent_path());
  }

  // Builds the services for one signing. The callbacks capture this and read the members when they
  // are called, so switches set before or between signings take effect.
  SignServices services() {
    SignServices s{
        .logged_in = [this] { return logged_in_; },
        .access_token =
            [this] {
              // Each call uses up one token, and at zero the session has none. A count of 1 thus
              // serves the first request of a run and fails the next.
              if (access_tokens_ == 0) return std::optional<SecretBuffer>();
              --access_tokens_;
              return std::optional(SecretBuffer::take("access"));
            },
        .refresh_access_token = [this] { return refreshed_token(); },
        .token_worker = worker_,
        .service = {"https://api.invalid", std::nullopt},
        .progress = [this](SignStep step) { steps_.emplace_back(step_name(step)); },
        .save_dialog = [this](std::string_view name) -> DialogAnswer {
          proposed_.emplace_back(name);
          if (cancel_save_) return std::nullopt;
          return save_to_;
        },
        .gate =
            [this](ByteView, const std::vector<Bytes>& pool, std::int64_t) {
              // Records how many certificates the gate was offered and returns the test's chosen
              // reading, without judging the certificates or the time.
              gate_pool_ = pool.size();
              return gate_;
            },
        .fetch_proxy_tsr = [this](const auth::ServiceAddress&, const SecretBuffer& token,
                                  ByteView data) -> TsrFetch {
          // The token is recorded before the answer is chosen, so refused calls appear in the list
          // as well.
          proxy_tokens_.emplace_back(token.view());
          // With no answers queued, the proxy passes the data to the loopback authority. Otherwise
          // the first answer is used up: {false, true} refuses one call, grants the next, and
          // leaves the list empty for later ones.
          if (proxy_answers_.empty()) return direct_exchange(peers_->tsa_url(), data);
          auto answer = proxy_answers_.front();
          proxy_answers_.erase(proxy_answers_.begin());
          if (answer) return direct_exchange(peers_->tsa_url(), data);
          return std::unexpected(TsFetchFailure{"TSA_UNAUTHORIZED", "Oturum doğrulanamadı."});
        }};
    return s;
  }

  // Makes a real timestamp exchange with the given address: it hashes the data with SHA-256, wraps
  // the digest in a query and returns the reply. A refused URL and a failed request come back as
  // different codes, and the message of the latter reappears in the text the user gets.
  static TsrFetch direct_exchange(std::string_view url, ByteView data) {
    auto client = tsp::HttpTsaClient::from_url(url);
    if (!client) return std::unexpected(TsFetchFailure{"TSA_BAD_URL", "bad"});
    auto reply = client->request_timestamp(tsp::build_tsq(crypto::sha256(data)).value());
    if (!reply)
      return std::unexpected(
          TsFetchFailure{"TSA_UNAVAILABLE", "Zaman damgası sunucusuna ulaşılamadı."});
    return std::move(*reply);
  }

  std::optional<SecretBuffer> refreshed_token() {
    // Counted before the switch is looked at, so a refresh that yields no token is counted too.
    ++refreshes_;
    if (!refresh_gives_) return std::nullopt;
    return SecretBuffer::take("fresh");
  }

  // A complete request that should succeed with the default switches; tests overwrite single keys
  // of it. The rotation of 450 is deliberate: it is 90 after a full turn, which is why
  // ROTATED_PAGE_VISIBLE_90 shows up in the audit log of signings that get that far.
  Json request(std::string level = "B-B") const {
    return {{"pdf_path", source_.string()},
            {
                "field",
                {{"page", 1},
                 {"rect_fraction", {{"x", 0.1}, {"y", 0.1}, {"w", 0.4}, {"h", 0.1}}},
                 {"page_geom", {{"wm", 612}, {"hm", 792}, {"rotate", 450}, {"llx", 0}, {"lly", 0}}},
                 {"role_name", "Onaylayan"}},
            },
            {"appearance",
             {{"text_lines", Json::array()},
              {"layout", "image-left"},
              {"image_ratio", 40},
              {"border", true},
              {"show_emblem", true},
              {"show_legal_note", true}}},
            {"cert_thumbprint", token_.cert.thumbprint},
            {"level", level},
            {"pin", kPin}};
  }

  std::expected<SignPdfOutcome, std::string> sign(const Json& body) {
    // The body is written out and parsed again because reading a request empties its pin. The
    // caller's copy stays whole and can be signed with again.
    json::Value value = json::Value::parse(body.dump());
    auto read = read_sign_request(value);
    EXPECT_TRUE(read) << read.error();
    SignServices s = services();
    return sign_pdf(std::move(*read), s);
  }

  // Gives "-" for an entry whose error is absent or not a string, so successful entries keep their
  // place in a list of codes.
  static std::string error_of(const Json& entry) {
    return entry.contains("error") && entry["error"].is_string() ? entry["error"].get<std::string>()
                                                                 : "-";
  }

  // The audit log's entries, as JSON objects.
  std::vector<Json> audit() const {
    std::vector<Json> entries;
    const auto text = file::read_all(home_ / ".kalvex-qes" / "audit.log");
    // No log yet counts as no entries, so a test can also ask after a run that recorded nothing.
    if (!text) return entries;
    std::istringstream lines{std::string(as_text(*text))};
    for (std::string line; std::getline(lines, line);) entries.push_back(Json::parse(line));
    return entries;
  }
  std::vector<std::string> audit_codes() const {
    std::vector<std::string> codes;
    for (const Json& e : audit()) codes.push_back(error_of(e));
    return codes;
  }

  testing::TempDir home_{"sign-pdf"};
  testing::EnvOverrides env_;
  // Has to stand before worker_, whose operations refer to it. Members are destroyed in reverse,
  // so the worker goes first.
  Token token_;
  worker::TokenWorker worker_{token_ops(token_)};
  std::filesystem::path source_, save_to_;
  bool logged_in_ = true;
  bool cancel_save_ = false;
  bool refresh_gives_ = true;
  int access_tokens_ = 100;  // how many times the session still has a token
  int refreshes_ = 0;
  std::vector<bool> proxy_answers_;  // per proxy call: granted or 401; empty: granted
  std::vector<std::string> proxy_tokens_;
  // By default the gate lets the signing pass. With true as the first member the command answers
  // GATE_DISABLED even though the verdict is Valid; false as the second selects the text about a
  // missing internet connection.
  presign_gate::GateResult gate_{false, std::nullopt, presign::PresignVerdict::Valid};
  std::size_t gate_pool_ = 0;
  std::vector<std::string> steps_, proposed_;
};

TEST_F(SignPdf, SignsAtBbAndSavesWhereTheDialogAnswered) {
  const auto outcome = sign(request());
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome_json(*outcome), R"({"status":"signed","output_path":")" + save_to_.string() +
                                        R"(","achieved_level":"B-B","timestamp_degraded":null})");
  EXPECT_EQ(steps_, (std::vector<std::string>{"document_check", "cert_revocation_check",
                                              "pin_and_sign", "saving"}));
  // Only the last extension is removed before the suffix is added: "sozlesme.son.pdf" becomes
  // "sozlesme.son_imzali.pdf".
  EXPECT_EQ(proposed_, std::vector<std::string>{"sozlesme.son_imzali.pdf"});
  const Bytes in = file::read_all(source_).value();
  const Bytes out = file::read_all(save_to_).value();
  ASSERT_GT(out.size(), in.size());
  // The original bytes have to open the signed file unchanged, because a PDF signature is appended
  // as an incremental update.
  EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
  EXPECT_EQ(gate_pool_, 1u);
  const auto entries = audit();
  // One signing leaves two entries here: the note about the rotated page, then the signature
  // itself.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["error"], "ROTATED_PAGE_VISIBLE_90");
  EXPECT_EQ(entries[1]["success"], true);
  EXPECT_EQ(entries[1]["pades_level"], "B-B");
  EXPECT_EQ(entries[1]["file"], "sozlesme.son.pdf");
  EXPECT_EQ(entries[1]["role_name"], "Onaylayan");
  EXPECT_EQ(entries[1]["cert_thumbprint"], token_.cert.thumbprint);
}

TEST_F(SignPdf, RefusesBeforeTheTokenWhenSignedOutOrTheDocumentChanged) {
  logged_in_ = false;
  Json missing = request();
  // The file is missing as well, so getting the login text shows that login is checked before the
  // file's absence is reported. The document_check step has been announced by then.
  missing["pdf_path"] = (home_ / "missing.pdf").string();
  EXPECT_EQ(sign(missing).error(), "İmzalamak için lütfen önce giriş yapın.");
  EXPECT_EQ(steps_, std::vector<std::string>{"document_check"});
  logged_in_ = true;

  const std::string digest = hex::encode(crypto::sha256(file::read_all(source_).value()));
  std::string upper = digest;
  // toupper needs a value that fits unsigned char; a negative char would be undefined behaviour.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Letter case and a trailing newline are forgiven in the expected hash. A hash one character
  // short is a mismatch, and so is an empty string, which does not count as "no hash given".
  const std::pair<std::string, bool> hashes[] = {
      {upper, true}, {digest + "\n", true}, {digest.substr(1), false}, {"", false}};
  for (const auto& [hash, same] : hashes) {
    Json body = request();
    body["expected_sha256"] = hash;
    // Closing the save dialog lets the matching cases run past the hash check and sign, yet leaves
    // no output file behind.
    cancel_save_ = true;
    const auto outcome = sign(body);
    if (same) {
      EXPECT_TRUE(outcome && std::holds_alternative<Cancelled>(*outcome)) << hash;
    } else {
      EXPECT_EQ(outcome.error(),
                "Belge açıldıktan sonra değişmiş. Lütfen dosyayı yeniden açıp tekrar imzalayın.");
    }
  }
  EXPECT_EQ(std::ranges::count(audit_codes(), std::string("DOCUMENT_CHANGED")), 2);

  // Unlike the document hash, the certificate's thumbprint is matched exactly, so its upper-case
  // form finds nothing.
  Json upper_thumbprint = request();
  for (auto& c : upper_thumbprint["cert_thumbprint"].get_ref<std::string&>())
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(sign(upper_thumbprint).error(),
            "Seçilen sertifika token üzerinde bulunamadı. Cihazın takılı olduğundan emin olun.");
  EXPECT_EQ(sign(request("b-t")).error(), "Bu imza türü henüz desteklenmiyor.");
  EXPECT_EQ(token_.signatures, 2);  // the two matching hashes, then cancelled
  EXPECT_FALSE(std::filesystem::exists(save_to_));
}

TEST_F(SignPdf, TheGateBlocksAsksOrIsOverridden) {
  using presign::PresignVerdict;
  gate_ = {false, std::nullopt, PresignVerdict::Revoked};
  EXPECT_EQ(
      outcome_json(sign(request()).value()),
      R"({"status":"cert_invalid","code":"REVOKED","message_tr":"İmza sertifikanız iptal edilmiş görünüyor. Bu sertifika ile imza atılamaz; ESHS'nizden geçerli bir sertifika edinin."})");
  gate_ = {false, std::nullopt, PresignVerdict::Malformed};
  EXPECT_EQ(std::get<CertInvalid>(sign(request()).value()).code, "MALFORMED");
  // The false here is what leads to the message about the internet connection; the verdict alone
  // says that revocation could not be checked.
  gate_ = {false, false, PresignVerdict::RevocationUnavailable};
  // Three overrides within the week: the count reaches the page.
  for (int i = 0; i < 3; ++i) {
    // Written straight to the log, because the count in the reply is taken from earlier override
    // entries there.
    commands::audit_event(audit::AuditAction::SignPdf, true, "CERT_GATE_OVERRIDE_UNVERIFIABLE");
  }
  EXPECT_EQ(
      outcome_json(sign(request()).value()),
      R"({"status":"revocation_unavailable_confirm_required","code":"UNVERIFIABLE","message_tr":"İnternet bağlantınız yok gibi görünüyor. Bağlantınızı kontrol edip tekrar deneyin.","recent_override_count":3})");
  // The count stays at 3: the confirmation request recorded in between is not an override.
  gate_ = {true, std::nullopt, PresignVerdict::Valid};
  EXPECT_EQ(
      outcome_json(sign(request()).value()),
      R"({"status":"revocation_unavailable_confirm_required","code":"GATE_DISABLED","message_tr":"E-imzanızın geçerliliği (sertifika zinciri ve iptal durumu) şu an doğrulanamıyor.","recent_override_count":3})");
  // None of the four readings got as far as the token, so no PIN was spent on them.
  EXPECT_EQ(token_.signatures, 0);

  steps_.clear();
  Json confirmed = request();
  // The user's confirmation turns the same disabled gate into a signing with the extra step
  // cert_revocation_skipped.
  confirmed["confirm_revocation_unavailable"] = true;
  ASSERT_TRUE(std::holds_alternative<Signed>(sign(confirmed).value()));
  EXPECT_EQ(steps_,
            (std::vector<std::string>{"document_check", "cert_revocation_check",
                                      "cert_revocation_skipped", "pin_and_sign", "saving"}));
  // The whole log in order: two blocks, the three overrides written by the test, two requests for
  // confirmation, and then the confirmed run with its override, rotation note and success.
  EXPECT_EQ(
      audit_codes(),
      (std::vector<std::string>{
          "CERT_GATE_BLOCK_REVOKED", "CERT_GATE_BLOCK_MALFORMED", "CERT_GATE_OVERRIDE_UNVERIFIABLE",
          "CERT_GATE_OVERRIDE_UNVERIFIABLE", "CERT_GATE_OVERRIDE_UNVERIFIABLE",
          "CERT_GATE_CONFIRM_REQUIRED_UNVERIFIABLE", "CERT_GATE_CONFIRM_REQUIRED_GATE_DISABLED",
          "CERT_GATE_OVERRIDE_GATE_DISABLED", "ROTATED_PAGE_VISIBLE_90", "-"}));
}

TEST_F(SignPdf, ReadsThePinStateBeforeAndAfterARefusedPin) {
  using Flags = std::vector<pkcs11::Result<std::uint64_t>>;
  const auto unreadable = pkcs11::Result<std::uint64_t>(
      std::unexpected(pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::NoTokenPresent)));
  // flags are the token's successive readings, confirm is the user's consent to a last try, and
  // outcome is the exact JSON expected.
  struct Case {
    Flags flags;
    bool confirm;
    std::string pin;
    std::string outcome;
  };
  // The first reading decides whether the PIN is tried at all. A locked token stops even a
  // confirmed request, while a final try or an unreadable state stops one that is not confirmed.
  // After a refused PIN the next reading picks the answer: {0, kFinalTry | kCountLow} gives a hint
  // of 1 remaining try, and {0, kLocked} reports the lock. "cancelled" means the PIN was accepted
  // and the run reached the dialog.
  const Case cases[] = {
      {{kLocked}, false, "1234", R"({"status":"token_locked"})"},
      {{0x1000000}, true, "1234", R"({"status":"token_locked"})"},
      {{kFinalTry | kCountLow},
       false,
       "1234",
       R"({"status":"final_try_confirm_required","count_low":true,"confirmed":true})"},
      {{unreadable},
       false,
       "1234",
       R"({"status":"final_try_confirm_required","count_low":false,"confirmed":false})"},
      {{unreadable}, true, "1234", R"({"status":"cancelled"})"},
      {{kFinalTry}, true, "1234", R"({"status":"cancelled"})"},
      {{0},
       false,
       "0000",
       R"({"status":"pin_incorrect","remaining_hint":null,"final_try":false,"count_low":false})"},
      {{0, kFinalTry | kCountLow},
       false,
       "0000",
       R"({"status":"pin_incorrect","remaining_hint":1,"final_try":true,"count_low":true})"},
      {{0, kLocked}, false, "0000", R"({"status":"token_locked"})"},
  };
  cancel_save_ = true;
  for (const auto& c : cases) {
    token_.flags = c.flags;
    // Rewound for each case; otherwise a two-reading list would start at its second value.
    token_.flag_reads = 0;
    Json body = request();
    body["confirm_final_try"] = c.confirm;
    body["pin"] = c.pin;
    // A full turn equals no rotation, which keeps the rotated-page notes out of the list compared
    // below.
    body["field"]["page_geom"]["rotate"] = 360;
    EXPECT_EQ(outcome_json(sign(body).value()), c.outcome);
  }
  const auto entries = audit();
  std::vector<std::string> seen;
  for (const Json& e : entries) {
    seen.push_back(e["action"].get<std::string>() + ":" + error_of(e));
    // Only an entry for a cancelled save may name the role; entries for refusals up to and
    // including the PIN must leave it out.
    if (error_of(e) != "SAVE_CANCELLED") {
      EXPECT_FALSE(e.contains("role_name")) << e.dump();
    }
  }
  // Nine cases give ten entries: the confirmed try with an unreadable state records both the
  // failed precheck and the cancelled save. Refused PINs are logged under login_failed instead of
  // sign_pdf.
  EXPECT_EQ(
      seen,
      (std::vector<std::string>{
          "sign_pdf:TOKEN_LOCKED", "sign_pdf:TOKEN_LOCKED", "sign_pdf:FINAL_TRY_CONFIRM_REQUIRED",
          "sign_pdf:PIN_LOCKOUT_PRECHECK_UNAVAILABLE", "sign_pdf:PIN_LOCKOUT_PRECHECK_UNAVAILABLE",
          "sign_pdf:SAVE_CANCELLED", "sign_pdf:SAVE_CANCELLED", "login_failed:PIN_INCORRECT",
          "login_failed:PIN_INCORRECT", "login_failed:TOKEN_LOCKED"}));
}

TEST_F(SignPdf, ReachesEveryLevelThroughTheLoopbackAuthorities) {
  // The null source makes the second run use the proxy; the others name the loopback authority
  // directly.
  const std::pair<std::string, Json> runs[] = {
      {"B-T", {{"kind", "direct"}, {"url", peers_->tsa_url()}}},
      {"B-T", nullptr},
      {"B-LT", {{"kind", "direct"}, {"url", peers_->tsa_url()}}},
      {"B-LTA", {{"kind", "direct"}, {"url", peers_->tsa_url()}}},
  };
  for (const auto& [level, source] : runs) {
    Json body = request(level);
    if (!source.is_null()) body["timestamp_source"] = source;
    steps_.clear();
    const auto outcome = sign(body);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome_json(*outcome), R"({"status":"signed","output_path":")" + save_to_.string() +
                                          R"(","achieved_level":")" + level +
                                          R"(","timestamp_degraded":null})");
    // Three steps come before it: document_check, cert_revocation_check and pin_and_sign.
    EXPECT_EQ(steps_[3], "timestamp");
    const auto check = testing::run_tool("qpdf", {"--check", save_to_.string()});
    EXPECT_EQ(check.code, 0) << check.out << check.err;
    const Bytes in = file::read_all(source_).value();
    const std::string text(as_text(file::read_all(save_to_).value()));
    EXPECT_TRUE(text.starts_with(as_text(in)));
    // The structure of the file has to agree with the level claimed: a /DSS from B-LT upwards, and
    // a /DocTimeStamp for B-LTA alone.
    EXPECT_EQ(text.find("/DSS") != std::string::npos, level != "B-T") << level;
    EXPECT_EQ(text.find("/DocTimeStamp") != std::string::npos, level == "B-LTA") << level;
  }
  // One entry for four runs shows that the direct source bypasses the proxy.
  EXPECT_EQ(proxy_tokens_, std::vector<std::string>{"access"});
}

TEST_F(SignPdf, AMissingTimestampNeverSaves) {
  Json direct = request("B-T");
  // This authority answers with an error, so the signature exists but its required timestamp
  // cannot be had.
  direct["timestamp_source"] = {{"kind", "direct"}, {"url", peers_->tsa_url("status-500")}};
  const auto plain = sign(direct);
  ASSERT_FALSE(plain);
  EXPECT_TRUE(plain.error().starts_with(
      "İmza kaydedilmedi. Seçtiğiniz zaman damgalı imza için zaman damgası alınamadı: Zaman "
      "damgası sunucusuna ulaşılamadı. Belge"))
      << plain.error();
  EXPECT_TRUE(plain.error().ends_with(
      "imza seviyesini \"Yalnız imza\" seçin; bu durumda imzanızın hangi tarihte atıldığı "
      "sonradan kanıtlanamaz."));

  gate_ = {false, std::nullopt, presign::PresignVerdict::RevocationUnavailable};
  // The user has accepted an unknown revocation state, so now both proofs are missing and the
  // refusal uses a different, stricter text.
  direct["confirm_revocation_unavailable"] = true;
  const auto strict = sign(direct);
  ASSERT_FALSE(strict);
  EXPECT_TRUE(strict.error().starts_with("İmza kaydedilmedi. Sertifikanızın iptal durumu"));
  EXPECT_NE(strict.error().find("(Zaman damgası sunucusuna ulaşılamadı.) İkisi"),
            std::string::npos);

  // The proxy: a 401, one refresh, and the retry's answer is final.
  gate_ = {false, std::nullopt, presign::PresignVerdict::Valid};
  // Two refusals: the first leads to a refresh, and the second, made with the fresh token, ends
  // the signing.
  proxy_answers_ = {false, false};
  const auto twice = sign(request("B-T"));
  ASSERT_FALSE(twice);
  EXPECT_NE(twice.error().find("alınamadı: Oturum doğrulanamadı. Belge"), std::string::npos);
  EXPECT_EQ(proxy_tokens_, (std::vector<std::string>{"access", "fresh"}));
  EXPECT_EQ(refreshes_, 1);
  // The run stops at the timestamp, before the dialog is opened, so the user is not asked for a
  // name for a file that will not be written.
  EXPECT_EQ(steps_.back(), "timestamp");
  EXPECT_TRUE(proposed_.empty());
  EXPECT_FALSE(std::filesystem::exists(save_to_));
  // The entries fall into three runs: two for the plain abort, three for the one with the gate
  // overridden, and two for the refused proxy.
  EXPECT_EQ(audit_codes(),
            (std::vector<std::string>{"ROTATED_PAGE_VISIBLE_90", "TIMESTAMP_REQUIRED_ABORT",
                                      "CERT_GATE_OVERRIDE_UNVERIFIABLE", "ROTATED_PAGE_VISIBLE_90",
                                      "UNVERIFIED_STRICT_TIMESTAMP_ABORT",
                                      "ROTATED_PAGE_VISIBLE_90", "TIMESTAMP_REQUIRED_ABORT"}));

  // The same first refusal, but the retry is granted, so one refresh is enough to finish.
  proxy_answers_ = {false, true};
  EXPECT_TRUE(std::holds_alternative<Signed>(sign(request("B-T")).value()));
}

TEST_F(SignPdf, TheLongTermStepDegradesButKeepsTheTimestampedFile) {
  // The proxy's token is gone by the archive step, and a refresh gives none.
  access_tokens_ = 1;
  // The single token is spent on the signature's own timestamp. The archive step then finds none,
  // the refresh yields nothing, and the file stays at B-LT with a note to the user.
  refresh_gives_ = false;
  const auto skipped = sign(request("B-LTA"));
  ASSERT_TRUE(skipped) << skipped.error();
  EXPECT_EQ(
      outcome_json(*skipped),
      R"({"status":"signed","output_path":")" + save_to_.string() +
          R"(","achieved_level":"B-LT","timestamp_degraded":"Arşiv zaman damgası eklenemedi; belge uzun dönem doğrulama bilgisiyle (B-LT) korundu."})");
  EXPECT_EQ(audit_codes().back(), "ARCHIVE_TS_SKIPPED");
  access_tokens_ = 100;

  // An archive URL the rule refuses is passed over for the direct source's.
  Json refused_url = request("B-LTA");
  refused_url["timestamp_source"] = {{"kind", "direct"}, {"url", peers_->tsa_url()}};
  // The scheme is not accepted for an archive address. The signing goes on with the direct source
  // and still reaches B-LTA.
  refused_url["archive_tsa_url"] = "ftp://archive.invalid";
  EXPECT_EQ(std::get<Signed>(sign(refused_url).value()).achieved_level, "B-LTA");

  // An archive authority that does not answer fails the whole step: B-T.
  Json down = refused_url;
  // Unlike a missing token, which costs only the archive timestamp, a failing authority drops the
  // long-term data too: the result is B-T, and the saved file has no /DSS.
  down["archive_tsa_url"] = peers_->tsa_url("status-500");
  const auto kept = sign(down);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(
      outcome_json(*kept),
      R"({"status":"signed","output_path":")" + save_to_.string() +
          R"(","achieved_level":"B-T","timestamp_degraded":"Uzun-dönem doğrulama bilgisi eklenemedi; belge zaman damgalı imza olarak korundu."})");
  EXPECT_EQ(std::string(as_text(file::read_all(save_to_).value())).find("/DSS"), std::string::npos);
  EXPECT_EQ(audit_codes().back(), "LTV_FAILED");
}

TEST_F(SignPdf, ProposesANameForABlankFileNameAndRecordsACancelledSave) {
  cancel_save_ = true;
  const auto blank = home_ / "   .pdf";
  std::filesystem::copy_file(source_, blank);
  Json body = request("B-T");
  body["pdf_path"] = blank.string();
  EXPECT_TRUE(std::holds_alternative<Cancelled>(sign(body).value()));
  // The name is three spaces before the extension, so nothing usable is left and "belge" stands
  // in.
  EXPECT_EQ(proposed_, std::vector<std::string>{"belge_imzali.pdf"});
  // Entry 0 is the rotation note. The cancelled entry reads B-B although B-T was requested.
  EXPECT_EQ(audit()[1]["pades_level"], "B-B");
  EXPECT_EQ(audit()[1]["error"], "SAVE_CANCELLED");
}

// The signing runs as a user who may not write to the chosen folder. It forks
// before the token worker's thread starts, so the child starts its own.
TEST_F(SignPdf, LeavesAnExistingFileWholeWhenTheFolderRefusesTheWrite) {
  ASSERT_TRUE(file::write_all(save_to_, as_bytes(std::string_view("earlier"))));
  // The folder can be listed and entered but not written to. Root would ignore that, hence the
  // unprivileged user; the mode is put back right after the run, before anything is asserted.
  ASSERT_EQ(::chmod(save_to_.parent_path().c_str(), 0500), 0);
  const auto refused = testing::answer_as_unprivileged_user(
      [&] {
        const auto outcome = sign(request());
        return outcome ? std::string("signed") : outcome.error();
      },
      {home_.path()});
  ::chmod(save_to_.parent_path().c_str(), 0700);
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_EQ(*refused, "İmzalı dosya yazılamadı. Klasör izinlerini kontrol edin.");
  // The earlier content has to survive, so a failed save may not truncate or partly overwrite the
  // file it was to replace.
  EXPECT_EQ(as_text(file::read_all(save_to_).value()), "earlier");
  // One entry in the folder means that no half-written file was left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(save_to_.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace kalvex::commands::sign
