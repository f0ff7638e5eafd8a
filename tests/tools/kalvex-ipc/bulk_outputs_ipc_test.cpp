// Where bulk_sign writes through kalvex-ipc: the overwrite policies against
// an older file and against a path given twice, the refusals that write
// nothing, and a disk that fills up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/file.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/tools/kalvex-ipc/bulk_session.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Not a PDF, so reading the file back tells plainly whether a signed output has taken its place.
constexpr std::string_view kOld = "an older file of the same name";

// Every entry below the folder, relative, sorted.
std::vector<std::string> tree(const fs::path& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    entries.push_back(fs::relative(entry.path(), folder).string());
  }
  // Directory iteration has no fixed order, so without the sort two equal trees could compare as
  // different.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Gives the tests one source, docs/src/a.pdf, and mirrored outputs, so a.pdf would land at
// Kopya/a.pdf and meets an older or repeated file of that name. The tests then look at the events,
// the reply, the folder and the audit log together, as a policy or refusal has to show in all of
// them alike.
class BulkOutputsThroughIpc : public BulkIpcTest {
 protected:
  void SetUp() override {
    BulkIpcTest::SetUp();
    // A fatal failure in the base returns from the base alone; add_pdf must not run on a session
    // that was not prepared.
    if (HasFatalFailure()) return;
    source_ = add_pdf("src/a.pdf");
  }

  // The tree is mirrored under docs/Kopya, where outputs keep their names.
  static Json mirrored(std::string_view policy) {
    // These are changes laid over the usual bulk_sign arguments, not a complete set.
    return {{"output_placement", {{"kind", "mirrored_root"}, {"folder_name", "Kopya"}}},
            {"overwrite_policy", policy}};
  }
  fs::path kopya() const { return docs() / "Kopya"; }
  bool signed_from_source(const fs::path& output) const {
    const std::string pdf = read_text(output);
    const std::string original = read_text(source_);
    // The size has to be larger, so a plain copy of the source does not pass as signed.
    return pdf.size() > original.size() && pdf.starts_with(original);
  }

  fs::path source_;
};

TEST_F(BulkOutputsThroughIpc, ThePolicyDecidesWhatBecomesOfAnOlderFileOfTheSameName) {
  struct Case {
    std::string policy;
    std::vector<std::string> types;
    std::string new_output;  // below Kopya; empty: none
    bool old_kept;
  };
  // Numbering starts at 2: with a.pdf taken, suffix writes a_2.pdf. Skip and suffix both keep the
  // older file, and overwrite alone replaces it.
  const Case cases[] = {
      {"suffix", {"file_started", "file_succeeded"}, "a_2.pdf", true},
      {"skip", {"file_started", "file_skipped"}, "", true},
      {"overwrite", {"file_started", "file_succeeded"}, "a.pdf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    fs::remove_all(kopya());
    fs::create_directories(kopya());
    ASSERT_TRUE(file::write_all(kopya() / "a.pdf", as_bytes(kOld)));
    const auto results = per_call(run_signed_in({bulk_sign({source_}, mirrored(c.policy))}));
    ASSERT_EQ(results.size(), 1u);
    const auto& events = results[0].messages;
    // started, pin_gate, two events for the file and finished, so index 3 is the outcome of the
    // file.
    ASSERT_EQ(events.size(), 5u);
    // Leaves out the first two events and the last, which are the same under the three policies.
    EXPECT_EQ(event_types({events.begin() + 2, events.end() - 1}), c.types);
    if (c.new_output.empty()) {
      EXPECT_EQ(events[3], (Json{{"type", "file_skipped"},
                                 {"index", 0},
                                 {"name", "a.pdf"},
                                 {"reason_tr", "Hedefte aynı adlı dosya var, atlandı"}}));
      EXPECT_EQ(results[0].reply["ok"]["skipped"], 1);
      // A skipped row keeps the role but leaves signer, issuer, output, time and level empty: five
      // empty fields, then a duration of 0 and two empty error fields.
      EXPECT_NE(read_text(results[0].reply["ok"]["report_path"])
                    .find("1;a.pdf;" + source_.string() + ";ATLANDI;Onaylayan;;;;;;0;;\r\n"),
                std::string::npos);
      // A skipped file was not signed, so it leaves no audit entry.
      EXPECT_TRUE(signing_audit().empty());
    } else {
      EXPECT_EQ(events[3]["output"], (kopya() / c.new_output).string());
      EXPECT_TRUE(signed_from_source(kopya() / c.new_output));
    }
    // Compares two booleans, so the test fails both when a file that should stay is replaced and
    // when overwrite leaves the old one.
    EXPECT_EQ(read_text(kopya() / "a.pdf") == kOld, c.old_kept);
    // Without this the entry of the suffix row would still be there when the skip row expects an
    // empty log.
    fs::remove(data_dir() / "audit.log");
  }
}

// A run never replaces what it wrote itself: the second copy of a path
// takes the next numbered name under every policy.
TEST_F(BulkOutputsThroughIpc, APathGivenTwiceGetsTwoOutputs) {
  for (const std::string policy : {"suffix", "skip", "overwrite"}) {
    SCOPED_TRACE(policy);
    // Kopya is removed and not made again, so the run has to create it, and a.pdf can only come
    // from the run itself.
    fs::remove_all(kopya());
    const auto results = per_call(run_signed_in({bulk_sign({source_, source_}, mirrored(policy))}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].reply["ok"]["ok"], 2) << results[0].reply.dump();
    // The full listing also shows that no temporary file is left behind.
    EXPECT_EQ(tree(kopya()), (std::vector<std::string>{"a.pdf", "a_2.pdf"}));
    EXPECT_TRUE(signed_from_source(kopya() / "a.pdf"));
    EXPECT_TRUE(signed_from_source(kopya() / "a_2.pdf"));
  }
}

// Each refusal is the call's error, before any event, and leaves the
// documents, the reports and the audit log as they were.
TEST_F(BulkOutputsThroughIpc, RefusalsAnswerWithTheirTextAndWriteNothing) {
  struct Case {
    std::string name;
    Json changes;
    std::string error;
  };
  // The path leads to the real source and operator/ does not shorten it, so the refusal is due to
  // the dots and not to a missing file.
  const std::string dotted = (docs() / "src" / ".." / "src" / "a.pdf").string();
  // Each row changes one argument of a call that would otherwise be good, so the error can be
  // traced to that change. The name src makes the mirror docs/src, which is the source folder
  // itself.
  const Case cases[] = {
      {"relative path",
       {{"file_paths", {"docs/src/a.pdf"}}},
       "Geçersiz dosya yolu: docs/src/a.pdf"},
      {"a .. component", {{"file_paths", {dotted}}}, "Geçersiz dosya yolu: " + dotted},
      {"output folder is the source folder",
       {{"output_placement", {{"kind", "mirrored_root"}, {"folder_name", "src"}}}},
       "Çıktı klasörü kaynak klasörün kendisi ya da içinde olamaz. Başka bir klasör adı seçin."},
      {"level in lower case", {{"level", "b-t"}}, "Bu imza türü henüz desteklenmiyor."},
      {"thumbprint in upper case",
       {{"cert_thumbprint",
         [] {
           // The cast to unsigned char is needed because toupper is undefined for negative values.
           std::string upper = token_thumbprint();
           for (char& ch : upper)
             ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
           return upper;
         }()}},
       "Seçilen sertifika token üzerinde bulunamadı. Cihazın takılı olduğundan emin olun."},
      {"role not in the template", {{"role_name", "Denetçi"}}, "Bu şablonda 'Denetçi' rolü yok"},
  };
  // Taken once before the loop and compared after it, so a file left by any row shows.
  const auto before = tree(docs());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto results = per_call(run_signed_in({bulk_sign({source_}, c.changes)}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].reply, (Json{{"err", c.error}}));
    EXPECT_TRUE(results[0].messages.empty());
  }
  // Not signed in at all.
  const auto results = per_call(run({bulk_sign({source_})}));
  // The arguments here are the good ones, so the missing login is the one reason to refuse.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].reply, (Json{{"err", "İmzalamak için lütfen önce giriş yapın."}}));
  EXPECT_EQ(tree(docs()), before);
  EXPECT_FALSE(fs::exists(data_dir() / "reports"));
  EXPECT_TRUE(signing_audit().empty());
}

// The documents on a small tmpfs of their own (a mount namespace of an
// unprivileged user namespace): the first output does not fit (ENOSPC), and
// the run stops with DISK_YETERSIZ instead of failing file after file.
TEST_F(BulkOutputsThroughIpc, AFullDiskStopsTheRun) {
  const fs::path disk = docs() / "disk";
  const fs::path staged = home() / "staged";
  fs::create_directories(disk);
  fs::create_directories(staged);
  // The sources wait outside the mount point, because mounting the tmpfs hides whatever the folder
  // held; the script copies them in afterwards.
  for (const char* name : {"a.pdf", "b.pdf"}) fs::copy_file(source_, staged / name);
  // Room for the sources and one page more, far less than a signed copy.
  struct stat info {};
  ASSERT_EQ(::stat(source_.c_str(), &info), 0);
  // Rounds a file up to whole pages of 4096 bytes: one of 5000 bytes takes 2, so two files and the
  // spare page make 5, or 20480 bytes.
  const auto pages = 2 * ((static_cast<std::size_t>(info.st_size) + 4095) / 4096) + 1;
  // $1 is the mount point, $2 the staged folder and $3 the tool, which run() has to put after the
  // launcher's own arguments. The steps are joined by &&, so the tool does not start if the mount
  // or the copy fails, and exec lets it take over the shell's input and output.
  const std::string script = "mount -t tmpfs -o size=" + std::to_string(pages * 4096) +
                             " tmpfs \"$1\" && cp \"$2\"/* \"$1\"/ && exec \"$3\"";
  // Mapping to root inside the user namespace is what permits the mount without real privileges.
  // The word sh after the script fills $0, so the folders become $1 and $2.
  const std::vector<std::string> launcher = {"/usr/bin/unshare",
                                             "--user",
                                             "--map-root-user",
                                             "--mount",
                                             "/bin/sh",
                                             "-c",
                                             script,
                                             "sh",
                                             disk.string(),
                                             staged.string()};
  // The login is written out as a call of its own, so the bulk run is the second result.
  const auto results = per_call(
      run({ipc_call("auth_login",
                    {{"email", kEmail}, {"password", kPassword}, {"rememberDevice", false}}),
           bulk_sign({disk / "a.pdf", disk / "b.pdf"})},
          {}, launcher));
  ASSERT_EQ(results.size(), 2u) << "the namespace or the tmpfs could not be made";
  const auto& events = results[1].messages;
  // b.pdf has no file_started: the run ends with the first file that does not fit.
  EXPECT_EQ(event_types(events),
            (std::vector<std::string>{"started", "pin_gate", "file_started", "batch_aborted"}));
  EXPECT_EQ(events.back(), (Json{{"type", "batch_aborted"},
                                 {"code", "DISK_YETERSIZ"},
                                 {"reason_tr", "Hedef klasörde yeterli disk alanı yok"},
                                 {"done", 0}}));
  // The stop comes as an ok reply with a code, as the call itself was accepted.
  EXPECT_EQ(results[1].reply["ok"]["aborted_code"], "DISK_YETERSIZ");
  const auto audit = signing_audit();
  // The single entry is for a.pdf, the one file that was attempted.
  ASSERT_EQ(audit.size(), 1u);
  EXPECT_EQ(audit[0]["error"], "DISK_YETERSIZ");
}

}  // namespace
}  // namespace kalvex::testing
