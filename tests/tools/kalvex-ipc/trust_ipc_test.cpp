// The trust-root commands as a new user meets them through the real
// dispatcher: a root previewed from a file and added, listed and removed,
// and what that does to the verdict on a file it signs; every refusal of the
// store; and previews by URL from a loopback https server trusted through
// the test hook.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "base/base64.hpp"
#include "base/file.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/peer.hpp"
#include "tests/support/pki.hpp"
#include "tests/support/run.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/xml_signing.hpp"
#include "tests/tools/kalvex-ipc/ipc_calls.hpp"

namespace kalvex::testing {
namespace {

using ipc::call;
using ipc::err;
using ipc::Json;
using ipc::ok;
using ipc::replies;

// These messages are shared by several assertions and compared in full, so a change of wording in
// the program has to be repeated here.
constexpr std::string_view kNotACertificate =
    "Dosya geçerli bir sertifika değil. PEM (.pem/.crt) veya DER (.der/.crt) biçiminde bir X.509 "
    "sertifikası seçin.";
constexpr std::string_view kUnreadable = "Dosya okunamadı. Lütfen tekrar deneyin.";
constexpr std::string_view kUnreachable =
    "Adrese ulaşılamadı. Bağlantınızı ve adresi kontrol edin.";
// Expected for downloads; the oversized file picked in the dialog is reported as unreadable
// instead.
constexpr std::string_view kTooLarge = "Dosya bir sertifika için çok büyük.";

// The shared test PKI, made once per process.
const std::filesystem::path& pki() {
  // The folder must be declared before the flag below, whose initializer fills it.
  static const TempDir dir("trust-ipc-pki");
  static const bool made = [] {
    const auto done = make_pki(dir.path());
    EXPECT_TRUE(done) << (done ? "" : done.error());
    return done.has_value();
  }();
  // The initializer runs once, but this check runs on each call, so later tests also fail when the
  // PKI could not be made.
  EXPECT_TRUE(made);
  return dir.path();
}

// The bytes are encoded as they are: a PEM file gives the base64 of its text, which one test uses
// as bad input. A file that cannot be read makes value() throw.
std::string b64_of(const std::filesystem::path& path) {
  return base64::encode(file::read_all(path).value());
}

// Answers are used up in order, one line per dialog, so the list must follow the order of the
// calls that open one.
void write_lines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  ASSERT_TRUE(file::write_all(file, as_bytes(text)));
}

TEST(KalvexIpcTrustRoots, AFilePreviewAddsARootThatListsAndRemoves) {
  TempDir home("trust-ipc");
  const std::filesystem::path roots = home / ".kalvex-qes/trusted-roots";
  const std::filesystem::path anchor =
      KALVEX_SOURCE_DIR "/core/verify/roots/anchors/arkimza-root-rsa-s1.crt";
  // The subject has an organisation but no common name, which forces the fallback for both the
  // shown name and the file name.
  const auto no_cn = run("/usr/bin/openssl",
                         {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                          "-nodes", "-keyout", (home / "no-cn.key").string(), "-subj", "/O=No CN",
                          "-days", "30", "-outform", "DER", "-out", (home / "no-cn.der").string()});
  ASSERT_TRUE(no_cn && no_cn->status.success());
  // Opening a FIFO for reading blocks while it has no writer, so the preview has to refuse it
  // without waiting.
  ASSERT_EQ(mkfifo((home / "fifo.crt").c_str(), 0600), 0);
  ASSERT_TRUE(file::write_all(home / "text.crt", as_bytes("not a certificate")));
  // One byte more than 1 MiB: 1,048,576 + 1 = 1,048,577.
  ASSERT_TRUE(file::write_all(home / "large.crt", Bytes((1 << 20) + 1, 'x')));
  // Answer n belongs to reply r[n]: the PEM root, a cancel, the FIFO, the text, the large file and
  // last a root that the program already embeds.
  write_lines(home / "dialog-answers",
              {(pki() / "root.pem").string(), "cancel", (home / "fifo.crt").string(),
               (home / "text.crt").string(), (home / "large.crt").string(), anchor.string()});

  const std::string root_b64 = b64_of(pki() / "root.der");
  // The previews come before the adds, so the first one sees the root as not yet trusted. The
  // second add of the same bytes tests the duplicate, and the listing comes last to show the
  // outcome of all three adds.
  const auto r = replies(home, {call("trust_root_preview_file"), call("trust_root_preview_file"),
                                call("trust_root_preview_file"), call("trust_root_preview_file"),
                                call("trust_root_preview_file"), call("trust_root_preview_file"),
                                call("trust_root_add", {{"derB64", root_b64}}),
                                call("trust_root_add", {{"derB64", root_b64}}),
                                call("trust_root_add", {{"derB64", b64_of(home / "no-cn.der")}}),
                                call("trust_roots_list")});
  ASSERT_EQ(r.size(), 10u);
  const Json& preview = ok(r[0]);
  EXPECT_EQ(preview["subject_cn"], "Kalvex Test Root CA");
  EXPECT_EQ(preview["der_b64"], root_b64);  // PEM in, DER out
  EXPECT_EQ(preview["already_trusted"], false);
  std::vector<std::string> keys;
  for (const auto& [key, value] : preview.items()) keys.push_back(key);
  // Keys are compared as a list, so their order is part of the expected reply.
  EXPECT_EQ(keys, (std::vector<std::string>{"subject_cn", "issuer_cn", "not_after", "sha256",
                                            "der_b64", "already_trusted"}));
  // A cancelled dialog is a success with a null result, not an error.
  EXPECT_TRUE(ok(r[1]).is_null());
  EXPECT_EQ(err(r[2]), kUnreadable);
  EXPECT_EQ(err(r[3]), kNotACertificate);
  EXPECT_EQ(err(r[4]), kUnreadable);
  // The embedded root counts as trusted although nothing has been added to this home yet.
  EXPECT_EQ(ok(r[5])["already_trusted"], true);

  const Json& added = ok(r[6]);
  const std::string file_name = added["file_name"];
  // Spaces in the common name become hyphens and the first eight hash digits follow: a hash
  // starting 1a2b3c4d would give Kalvex-Test-Root-CA-1a2b3c4d.crt.
  EXPECT_EQ(file_name,
            "Kalvex-Test-Root-CA-" + preview["sha256"].get<std::string>().substr(0, 8) + ".crt");
  // The stored file holds the DER bytes unchanged, despite the .crt ending.
  EXPECT_EQ(file::read_all(roots / file_name).value(), base64::decode(root_b64).value());
  EXPECT_EQ(err(r[7]), "Bu sertifika zaten güvenilenler arasında.");
  EXPECT_TRUE(ok(r[8])["file_name"].get<std::string>().starts_with("kok-sertifika-"));
  EXPECT_EQ(ok(r[8])["subject_cn"], "(ad okunamadı)");

  const Json& list = ok(r[9]);
  // The count is exact, so adding or dropping an embedded root means changing it here.
  EXPECT_EQ(list["embedded"].size(), 45u);
  EXPECT_EQ(list["embedded"][0]["file_name"], nullptr);
  EXPECT_EQ(list["extra_dir"], roots.string());
  // Three adds leave two files, because the duplicate was refused.
  ASSERT_EQ(list["extra"].size(), 2u);
  // The position of the two entries is not relied on; the right one is picked by its file name.
  const Json& listed =
      list["extra"][0]["file_name"] == file_name ? list["extra"][0] : list["extra"][1];
  EXPECT_EQ(listed, added);

  // A new process works on the same home, so the removal also shows that the added root was kept
  // on disk. The second removal of the same name must report it as gone.
  const auto removal = replies(
      home, {call("trust_root_remove", {{"fileName", file_name}}),
             call("trust_root_remove", {{"fileName", file_name}}), call("trust_roots_list")});
  ASSERT_EQ(removal.size(), 3u);
  EXPECT_TRUE(ok(removal[0]).is_null());
  EXPECT_EQ(err(removal[1]), "Sertifika bulunamadı (kaldırılmış olabilir).");
  // The root without a common name is still there: a removal takes just the named file.
  EXPECT_EQ(ok(removal[2])["extra"].size(), 1u);
}

TEST(KalvexIpcTrustRoots, RefusesWhatIsNoCertificateAndNamesOutsideTheStore) {
  TempDir home("trust-ipc");
  ASSERT_TRUE(file::write_all(home / "outside.crt", as_bytes("x")));
  const std::string pem_b64 = b64_of(pki() / "root.pem");
  // The first value has 14 characters and no padding, so it fails as base64. The second decodes
  // well but yields PEM text, and adding accepts DER alone, unlike the file preview.
  const auto r = replies(home, {call("trust_root_add", {{"derB64", "bm90IGJhc2U2NA"}}),
                                call("trust_root_add", {{"derB64", pem_b64}}),
                                call("trust_root_remove", {{"fileName", "../outside.crt"}}),
                                call("trust_root_remove", {{"fileName", "a/b.crt"}}),
                                call("trust_root_remove", {{"fileName", "a\\b.crt"}}),
                                call("trust_root_remove", {{"fileName", ""}})});
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(err(r[0]), "Sertifika verisi çözülemedi. Yeniden deneyin.");
  EXPECT_EQ(err(r[1]), "Geçerli bir sertifika değil.");
  // None of these names exists in the store, yet the reply is not the "not found" one: the name is
  // judged before any lookup.
  for (std::size_t i = 2; i < r.size(); ++i) EXPECT_EQ(err(r[i]), "Geçersiz dosya adı.");
  EXPECT_TRUE(std::filesystem::exists(home / "outside.crt"));
}

// An enveloped XAdES file whose chain ends at the verifier PKI's root.
std::filesystem::path signed_xades(const TempDir& home) {
  namespace sig = xmlsig;
  const Bytes signer_der = read_file(verify_pki() / "signer.der");
  // The empty URI means the whole document. The enveloped transform takes the signature out before
  // hashing, as it would otherwise cover itself.
  const sig::Reference enveloped{
      "", {std::string(sig::kEnveloped), std::string(sig::kExcC14n)}, ""};
  // "#sp" has to match the id given to xades_object below, or the reference points at nothing.
  const sig::Reference properties{
      "#sp", {std::string(sig::kExcC14n)}, std::string(sig::kSignedPropertiesType)};
  std::string template_document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Fatura>";
  // The signature goes inside the root element, before its closing tag, which is what the
  // enveloped reference expects.
  template_document.append("<Tutar>10</Tutar>")
      .append(sig::signature_template({"sig",
                                       std::string(sig::kExcC14n),
                                       std::string(sig::kRsaSha256),
                                       {properties, enveloped},
                                       sig::xades_object("sig", "sp", signer_der)}))
      .append("</Fatura>\n");
  const auto document = sig::sign(home.path(), template_document, sig::rsa_signer());
  EXPECT_TRUE(document) << document.error();
  const auto path = home / "fatura.xml";
  // After a failed signing this writes an empty file and still returns the path; the EXPECT above
  // has already failed the test.
  EXPECT_TRUE(file::write_all(path, as_bytes(document.value_or(""))));
  return path;
}

// Takes the unwrapped reply and looks at the first signature alone, so it suits files with a
// single one.
std::string verdict_of(const Json& verified) {
  return verified["report"]["signatures"][0]["verdict"].get<std::string>();
}

// The root the user adds is trusted from the next verification on, and no
// longer once removed.
TEST(KalvexIpcTrustRoots, AnAddedRootDecidesTheVerdictUntilItIsRemoved) {
  TempDir home("trust-ipc");
  const std::string xades = signed_xades(home).string();
  write_lines(home / "dialog-answers", {(verify_pki() / "root.pem").string()});
  // The same call is sent before the add, after it and after the removal, so a changed verdict can
  // come only from the store.
  const Json verify = call("verify_document", {{"path", xades}});
  const std::string root_b64 = b64_of(verify_pki() / "root.der");

  // Both verifications run in one process, which shows that an added root takes effect without a
  // restart.
  const auto added = replies(
      home, {verify, call("trust_root_preview_file"),
             call("trust_root_add", {{"derB64", root_b64}}), verify, call("trust_roots_list")});
  ASSERT_EQ(added.size(), 5u);
  EXPECT_EQ(verdict_of(ok(added[0])), "DOGRULANAMADI") << added[0];
  EXPECT_EQ(ok(added[1])["der_b64"], root_b64);
  EXPECT_EQ(ok(added[1])["already_trusted"], false);
  const std::string file_name = ok(added[2])["file_name"];
  EXPECT_EQ(verdict_of(ok(added[3])), "GECERLI") << added[3];
  EXPECT_EQ(ok(added[3])["report"]["signatures"][0]["trusted"], true);
  ASSERT_EQ(ok(added[4])["extra"].size(), 1u);
  EXPECT_EQ(ok(added[4])["extra"][0], ok(added[2]));

  const auto removed = replies(home, {call("trust_root_remove", {{"fileName", file_name}}), verify,
                                      call("trust_roots_list")});
  ASSERT_EQ(removed.size(), 3u);
  EXPECT_TRUE(ok(removed[0]).is_null());
  EXPECT_EQ(verdict_of(ok(removed[1])), "DOGRULANAMADI") << removed[1];
  EXPECT_EQ(ok(removed[1])["report"]["signatures"][0]["trusted"], false);
  EXPECT_EQ(ok(removed[2])["extra"].size(), 0u);
}

// A store that cannot be written keeps no part of the root.
TEST(KalvexIpcTrustRoots, AddingReportsAStoreThatCannotBeWritten) {
  const std::string root_b64 = b64_of(pki() / "root.der");
  const Json add = call("trust_root_add", {{"derB64", root_b64}});

  TempDir file_in_the_way("trust-ipc");
  std::filesystem::create_directories(file_in_the_way / ".kalvex-qes");
  // A plain file where the folder belongs makes creating it fail even for root, whom permission
  // bits would not stop.
  ASSERT_TRUE(file::write_all(file_in_the_way / ".kalvex-qes/trusted-roots", as_bytes("x")));
  const auto no_dir = replies(file_in_the_way, {add});
  ASSERT_EQ(no_dir.size(), 1u);
  EXPECT_EQ(err(no_dir[0]), "Sertifika klasörü oluşturulamadı.");

  // The root's own file name taken by a folder.
  TempDir home("trust-ipc");
  // The first add succeeds and serves to learn the file name, which the same certificate gets
  // again.
  const auto first = replies(home, {add});
  ASSERT_EQ(first.size(), 1u);
  const std::string file_name = ok(first[0])["file_name"];
  const std::filesystem::path roots = home / ".kalvex-qes/trusted-roots";
  std::filesystem::remove(roots / file_name);
  // The folder is not empty, so it can neither be replaced by a file nor removed as an empty
  // directory.
  std::filesystem::create_directories(roots / file_name / "inside");
  const auto second = replies(home, {add});
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(err(second[0]), "Sertifika kaydedilemedi. Disk iznini kontrol edin.");
  EXPECT_TRUE(std::filesystem::is_directory(roots / file_name / "inside"));
  // The blocking folder must be the sole entry; a leftover temporary file would show up under
  // another name.
  for (const auto& entry : std::filesystem::directory_iterator(roots)) {
    EXPECT_EQ(entry.path().filename(), file_name) << "a partial file was left";
  }
}

// A loopback https server over the PKI folder, its certificate issued by the
// test root.
class TrustRootUrls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::filesystem::copy_file(pki() / "root.der", pki() / "root-copy.der",
                               std::filesystem::copy_options::overwrite_existing);
    auto peer = Peer::start(
        {.script = "crl_server.py",
         .args = {"--dir", pki().string()},
         .log_file = pki() / "https-log",
         .tls = TlsIdentity{pki() / "server-chain.pem", pki() / "server.key", pki() / "root.pem"}});
    if (!peer) {
      // The error is kept for SetUp, which fails each test with it before a body can use the empty
      // peer_.
      start_error_ = peer.error();
      return;
    }
    peer_.emplace(std::move(*peer));
  }
  static void TearDownTestSuite() { peer_.reset(); }
  void SetUp() override { ASSERT_TRUE(peer_) << "the https peer did not start: " << start_error_; }

  static Json preview(std::string url) { return call("trust_root_preview_url", {{"url", url}}); }

  static inline std::optional<Peer> peer_;
  static inline std::string start_error_;
};

TEST_F(TrustRootUrls, PreviewsWhatTheServerSendsWithinItsLimits) {
  TempDir home("trust-ipc");
  const std::string plain_root = "http://127.0.0.1:1/root.der";
  // Replies are matched by position, so a new call shifts the indices below. Each redirect-302
  // step in a path sends the client on to the rest of that path, which lets one URL describe a
  // whole chain.
  const std::vector<Json> calls = {
      preview("  " + peer_->url("/root.der") + "\n"),
      preview(peer_->url("/bytes-262144/")),
      preview(peer_->url("/chunked/bytes-262144/")),
      preview(peer_->url("/bytes-262145/")),
      preview(peer_->url("/chunked/bytes-262145/")),
      preview(peer_->url("/no-such.der")),
      preview(peer_->url("/redirect-302/" + plain_root)),
      preview(peer_->url("/redirect-302/redirect-302/redirect-302/redirect-302/redirect-302/"
                         "root.der")),
      preview(peer_->url("/redirect-302/redirect-302/redirect-302/redirect-302/redirect-302/"
                         "redirect-302/root.der")),
      preview(peer_->url("/truncate/root.der")),
      preview("HTTPS://" + peer_->url("/root.der").substr(8)),
      preview(plain_root),
  };
  // The variable names the test root as the CA for these downloads; without it the server's
  // certificate is refused, as the next test shows.
  const auto r = replies(home, calls, {{"KALVEX_ROOT_URL_CA_FILE", (pki() / "root.pem").string()}});
  ASSERT_EQ(r.size(), calls.size());
  EXPECT_EQ(ok(r[0])["subject_cn"], "Kalvex Test Root CA");
  // At 262,144 bytes (256 KiB) the body is accepted and fails only as a certificate; one byte more
  // is too large. The chunked form announces no length, so there the limit must hold while
  // reading.
  EXPECT_EQ(err(r[1]), kNotACertificate);
  EXPECT_EQ(err(r[2]), kNotACertificate);
  EXPECT_EQ(err(r[3]), kTooLarge);
  EXPECT_EQ(err(r[4]), kTooLarge);
  EXPECT_EQ(err(r[5]), "Sunucu 404 yanıtı verdi. Adresi kontrol edin.");
  // A redirect from https to plain http is not followed, and it is reported as unreachable rather
  // than with the message for a plain address.
  EXPECT_EQ(err(r[6]), kUnreachable);
  // Five redirects are followed; the sixth, in the next reply, is one too many.
  EXPECT_EQ(ok(r[7])["subject_cn"], "Kalvex Test Root CA");
  EXPECT_EQ(err(r[8]), kUnreachable);
  EXPECT_EQ(err(r[9]), "İndirme tamamlanamadı.");
  EXPECT_EQ(err(r[10]), "Yalnızca https:// adresleri desteklenir.");
  EXPECT_EQ(err(r[11]), "Yalnızca https:// adresleri desteklenir.");
}

TEST_F(TrustRootUrls, WithoutTheHookTheTestServerIsNotTrusted) {
  TempDir home("trust-ipc");
  const auto r = replies(home, {preview(peer_->url("/root.der"))},
                         {{"KALVEX_ROOT_URL_CA_FILE", std::nullopt}});
  ASSERT_EQ(r.size(), 1u);
  // The same address gave a preview with the hook set, so the missing CA makes the difference.
  EXPECT_EQ(err(r[0]), kUnreachable);
}

}  // namespace
}  // namespace kalvex::testing
