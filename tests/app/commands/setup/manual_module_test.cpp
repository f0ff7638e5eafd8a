/*
 * Checks how a hand-picked module path is judged, probed and pinned, with a shell script in place
 * of the probe program. A path first has to pass the location rules; the script's output then
 * decides the result kind, and the config file and audit log show whether a pin was made. The last
 * test covers the JSON form of each result kind separately.
 */
#include <algorithm>

#include "app/commands/setup/reject_message.hpp"
#include "tests/app/commands/setup/manual_module_fixture.hpp"
#include "tests/support/unprivileged_user.hpp"

namespace kalvex::commands::setup {
namespace {

using namespace std::chrono_literals;
using pkcs11::manual_path::ManualPathReject;

// A stand-in for the probe child: a script that records its arguments and
// prints what the test chose.
class ProbeScriptTest : public ManualModuleTest {
 protected:
  // Writes a script that saves its arguments to the args file and then runs the given shell body,
  // and hands it to the command with a one second limit. The arguments are saved first, so they
  // are on disk even when the body crashes or hangs.
  ManualModuleResult run(const std::string& body, const std::filesystem::path& module = kSoftHsm) {
    const auto script = home_ / "probe.sh";
    // EXPECT is used since ASSERT returns without a value and would not compile in a function that
    // returns a result.
    EXPECT_TRUE(file::write_all(
        script, as_bytes("#!/bin/sh\necho \"$@\" > " + (home_ / "args").string() + "\n" + body),
        0755));
    return set_manual_module_path(module, {script, 1s});
  }
  // Needs a run() whose script started; without the args file the dereference has no value to
  // give.
  std::string args() const { return std::string(as_text(*file::read_all(home_ / "args"))); }
};

constexpr std::string_view kNotAModule =
    "Seçilen dosya geçerli bir kart yazılımı (PKCS#11) değil ya da yüklenemedi.";

TEST_F(ManualModuleTest, RefusesPathsOutsideTheRulesWithoutProbing) {
  ASSERT_TRUE(file::write_all(home_ / "libp11.so", as_bytes("x")));
  const auto link_out = std::filesystem::path("/usr/lib/ssl/openssl.cnf");
  // The case below relies on a link that sits under /usr yet leads out of the system directories,
  // so its presence is checked first.
  ASSERT_TRUE(std::filesystem::is_symlink(link_out)) << link_out << " is not a link here";
  const struct {
    std::filesystem::path path;
    ManualPathReject reject;
  } cases[] = {
      {home_ / "libp11.so", ManualPathReject::TempDirectory},
      {"/home/user/Downloads/libakisp11.so", ManualPathReject::OutsideSystemDirs},
      {"/usr/local/lib/kalvex-missing-module.so", ManualPathReject::NotFound},
      {link_out, ManualPathReject::OutsideSystemDirs},
      {"libakisp11.so", ManualPathReject::NotAbsolute},
  };
  for (const auto& c : cases) {
    // The probe program does not exist. If a refused path went on to be probed, the kind would be
    // LoadFailed instead of RejectedPath.
    const auto result = set_manual_module_path(c.path, {"/nonexistent/probe", 1s});
    EXPECT_EQ(result,
              (ManualModuleResult{
                  ManualModuleKind::RejectedPath, {}, std::string(reject_message(c.reject))}))
        << c.path;
  }
  EXPECT_FALSE(std::filesystem::exists(config_file()));
  EXPECT_EQ(reject_message(ManualPathReject::NotFound), "Seçilen dosya bulunamadı.");
}

TEST_F(ProbeScriptTest, StartsTheProbeWithTheCanonicalPathAndVendorUnknown) {
  const auto result = run("echo 'KALVEX_PROBE_RESULT {\"token_present\":false,\"certs\":[]}'\n");
  EXPECT_EQ(result.kind, ManualModuleKind::NoToken);
  // echo joins the arguments with single spaces and ends with a newline, so this pins both their
  // order and their number.
  EXPECT_EQ(args(), "--probe " + std::filesystem::canonical(kSoftHsm).string() + " unknown\n");
  EXPECT_FALSE(std::filesystem::exists(config_file()));
  EXPECT_EQ(audit_text(), "");
}

TEST_F(ProbeScriptTest, ReadsAResultLineWhateverTheExitCode) {
  // The result line decides: with it present, exit code 3 still gives Ok and a pinned digest.
  const auto result =
      run("echo '<<KALVEX_MODULE_LOADED>>'\n"
          "echo 'KALVEX_PROBE_RESULT {\"token_present\":true,\"certs\":[]}'\nexit 3\n");
  EXPECT_EQ(result.kind, ManualModuleKind::Ok);
  ASSERT_TRUE(config());
  EXPECT_EQ(config()->pkcs11_module_sha256, *app_dirs::sha256_file(kSoftHsm));
}

TEST_F(ProbeScriptTest, ReportsAProbeThatPrintsNothingCrashesHangsOrFloods) {
  // Each body ends without a result line. The exec forms replace the shell, so yes and sleep run
  // as the probe child itself, and $$ makes the shell send the signal to itself. Sleeping 30
  // seconds outlasts the one second limit and is the one case with the timeout text.
  const struct {
    std::string body;
    std::string_view message;
  } cases[] = {
      {"exit 4\n", kNotAModule},
      {"kill -SEGV $$\n", kNotAModule},
      {"exec yes\n", kNotAModule},  // ended at the output cap, not at the time limit
      {"exec sleep 30\n",
       "Kart yazılımı yanıt vermedi (zaman aşımı). Kartı çıkarıp tekrar deneyin."},
  };
  for (const auto& c : cases) {
    const auto result = run(c.body);
    EXPECT_EQ(result.kind, ManualModuleKind::LoadFailed) << c.body;
    EXPECT_EQ(result.message, c.message) << c.body;
  }
  EXPECT_FALSE(std::filesystem::exists(config_file()));
}

TEST_F(ProbeScriptTest, ReportsAProbeChildThatCannotStart) {
  const auto result = set_manual_module_path(kSoftHsm, {home_ / "no-such-program", 1s});
  EXPECT_EQ(result.kind, ManualModuleKind::LoadFailed);
  EXPECT_TRUE(result.message.starts_with("Kart yazılımı denetlenemedi: ")) << result.message;
}

// The module must lie in a system directory; a scratch /opt, seen only by
// the child that probes, holds a file the probe stand-in can change.
TEST_F(ProbeScriptTest, DoesNotPinAFileThatChangedDuringItsProbe) {
  // The lambda runs in a child process, so its result travels back as text. The config and the log
  // live under the test's HOME on disk, which is why the parent can check them afterwards.
  const auto answer = testing::answer_with_scratch_system_dir("/opt", [&] {
    const std::filesystem::path module = "/opt/kalvex-test/libvendor.so";
    std::error_code error;
    std::filesystem::create_directories(module.parent_path(), error);
    // A failed preparation answers with its own text, which cannot match the expected JSON and so
    // fails the test visibly.
    if (error || !file::write_all(module, as_bytes("first build"))) return std::string("no module");
    // The script appends to the module while it is being probed, so the digest taken before the
    // probe no longer fits the file.
    const auto result =
        run("echo rebuilt >> " + module.string() +
                "\necho 'KALVEX_PROBE_RESULT {\"token_present\":true,\"certs\":[]}'\n",
            module);
    return manual_module_result_json(result).dump();
  });
  ASSERT_TRUE(answer) << answer.error();
  // The kind is still ok, since the probe itself answered; that nothing was pinned shows in the
  // missing config and the empty log.
  EXPECT_EQ(*answer, R"({"kind":"ok","certs":[]})");
  EXPECT_FALSE(std::filesystem::exists(config_file()));
  EXPECT_EQ(audit_text(), "");
}

TEST(ManualModuleResultJson, TagsEachKindAndShowsCertificatesAsThePageDoes) {
  pkcs11::CertInfo cert;
  cert.thumbprint = std::string(64, 'a');
  cert.subject = "CN=Signer,O=Org";
  // A byte below 0x10 checks that the hex text keeps its leading zero: 0x0a becomes "0a", not "a".
  cert.ckaid = {0x0a};
  const struct {
    ManualModuleResult result;
    std::string json;
  } cases[] = {
      {{ManualModuleKind::Ok, {cert}, {}},
       R"({"kind":"ok","certs":[{"thumbprint":")" + cert.thumbprint +
           R"(","subject_cn":"Signer","issuer_cn":"","subject":"CN=Signer,O=Org","issuer":"",)"
           R"("valid_from":"","valid_to":"","ckaid_hex":"0a"}]})"},
      {{ManualModuleKind::NoToken, {}, {}}, R"({"kind":"noToken"})"},
      {{ManualModuleKind::LoadFailed, {}, "yok"}, R"({"kind":"loadFailed","message":"yok"})"},
      {{ManualModuleKind::RejectedPath, {}, "ret"}, R"({"kind":"rejectedPath","message":"ret"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(manual_module_result_json(c.result).dump(), c.json);
}

}  // namespace
}  // namespace kalvex::commands::setup
