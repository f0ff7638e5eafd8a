// bulk_sign at the timestamped and long-term levels through kalvex-ipc, under
// each output placement: the outputs read by pdfsig, qpdf and openssl, and
// the run's events, summary, report and audit lines as written.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/fixtures.hpp"
#include "tests/tools/kalvex-ipc/bulk_session.hpp"
#include "tests/tools/kalvex-ipc/signed_pdf_checks.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The run's varying numbers set to 0, so events compare as a whole.
Json without_timings(Json event) {
  for (const char* key : {"took_ms", "elapsed_ms"}) {
    // A key that is absent is not added, so an event that lacks its timing still differs from the
    // expected one.
    if (event.contains(key)) event[key] = 0;
  }
  return event;
}

// A report with its signing times and durations blanked.
std::string report_with_times_blanked(const std::string& text) {
  // Group 1 is the optional fraction of a second and group 2 the level, which is kept: a level
  // B-LT with 842 ms stays B-LT while the time and the 842 become markers. A time without the
  // +03:00 offset does not match and so fails the comparison.
  static const std::regex signed_at(
      R"(;\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?\+03:00;(B-[A-Z]+);\d+;)");
  return std::regex_replace(text, signed_at, ";<zaman>;$2;<ms>;");
}

// Signs the same pair of documents at several levels and under three output placements.
// placements() supplies the argument sent to the tool and the pattern its output path has to
// match, and expect_accepted() then has outside programs judge the file, so the tool's own word is
// not relied on for the signatures.
class BulkLevelsThroughIpc : public BulkIpcTest {
 protected:
  // The name is also the folder below docs() that holds the sources, which keeps the outputs of
  // the three placements apart.
  struct Placement {
    std::string name;
    Json arg;
    // Where a.pdf of the placement's folder and b.pdf of its sub folder go,
    // as a pattern over the output path.
    std::string a_output, b_output;
  };

  // The order is fixed, and the test relies on it: the calls are built from one list and the
  // results are matched by index against a second one.
  std::vector<Placement> placements() const {
    // Matches a tail of eight digits, an underscore and six digits, as the name depends on the
    // clock. The mirrored outputs have no such tail, because they go to a folder of their own and
    // keep their names.
    const std::string stamp = R"(_imzali_\d{8}_\d{6}\.pdf)";
    const std::string d = docs().string();
    return {
        {"nested",
         {{"kind", "nested_folder"}},
         d + "/nested/imzali/a" + stamp,
         d + "/nested/alt/imzali/b" + stamp},
        {"same", {{"kind", "same_folder"}}, d + "/same/a" + stamp, d + "/same/alt/b" + stamp},
        {"mirror",
         {{"kind", "mirrored_root"}, {"folder_name", "Kopya"}},
         d + "/Kopya/a\\.pdf",
         d + "/Kopya/alt/b\\.pdf"},
    };
  }

  // The output as pdfsig, qpdf and openssl read it, for a run at `level`
  // whose timestamps `tsa` issued.
  void expect_accepted(const fs::path& output, const fs::path& source, std::string_view level,
                       const signed_pdf::Pki& tsa) const {
    SCOPED_TRACE(output.string());
    const fs::path work = home() / "checks";
    // Emptied for each output, so files left from checking the one before cannot be taken for this
    // one's.
    fs::remove_all(work);
    fs::create_directories(work);
    const auto pdfsig = signed_pdf::pdfsig(output, {peers().pki_dir()}, work);
    EXPECT_NE(pdfsig.out.find("Signature Validation: Signature is Valid."), std::string::npos)
        << pdfsig.out;
    // The line before is about the signature itself; this one needs the signer's chain to end at a
    // root from the PKI folder.
    EXPECT_NE(pdfsig.out.find("Certificate Validation: Certificate is Trusted."), std::string::npos)
        << pdfsig.out;
    EXPECT_EQ(signed_pdf::qpdf_check(output).code, 0);
    const Bytes pdf = read_file(output);
    const Bytes original = read_file(source);
    // The output has to begin with the unchanged bytes of the source and go on after them, so
    // signing adds to the file and rewrites nothing.
    EXPECT_TRUE(pdf.size() > original.size() &&
                std::equal(original.begin(), original.end(), pdf.begin()));
    const auto found = signed_pdf::signatures_of(pdf);
    // B-LTA adds a document timestamp, which counts as a second signature after the signer's.
    ASSERT_EQ(found.size(), level == "B-LTA" ? 2u : 1u);
    const auto stamp = signed_pdf::verify_signature_timestamp(found[0].cms, tsa, work);
    EXPECT_TRUE(signed_pdf::accepted(stamp)) << stamp.out << stamp.err;
    // The DSS holds the validation data for long-term checks. Both sides are booleans, so it has
    // to be there at B-LT and B-LTA and absent at B-T.
    EXPECT_EQ(std::string_view(as_text(pdf)).find("/DSS") != std::string_view::npos,
              level != "B-T");
    if (level == "B-LTA") {
      EXPECT_TRUE(found[1].doc_timestamp);
      const auto archive = signed_pdf::verify_document_timestamp(found[1], tsa, work);
      EXPECT_TRUE(signed_pdf::accepted(archive)) << archive.out << archive.err;
    }
  }
};

TEST_F(BulkLevelsThroughIpc, EachLevelUnderEachPlacementGivesFilesIndependentReadersAccept) {
  struct Case {
    std::string level;
    bool proxy;
  };
  // The proxy is tried at B-T; the other levels take their timestamps directly. Four cases with
  // three placements and two files give 24 outputs.
  const Case cases[] = {{"B-T", false}, {"B-T", true}, {"B-LT", false}, {"B-LTA", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level + (c.proxy ? " proxy" : " direct"));
    // Clears the documents and reports of the case before, since the sources are added anew and
    // exactly three reports are expected.
    fs::remove_all(docs());
    fs::remove_all(data_dir() / "reports");
    // The kind kalvex carries no address, as the timestamp then comes by way of the account
    // service; the direct kind names the server itself.
    const Json source = c.proxy ? Json{{"kind", "kalvex"}}
                                : Json{{"kind", "direct"},
                                       {"url", peers().tsa_url()},
                                       {"use_stored_credential", false}};
    std::vector<Json> calls;
    std::vector<std::array<fs::path, 2>> sources;
    for (const Placement& p : placements()) {
      // Kept in step with calls, so sources[run] are the files of results[run].
      sources.push_back(
          {add_pdf(p.name + "/a.pdf"), add_pdf(p.name + "/alt/b.pdf", "rotated.pdf")});
      calls.push_back(bulk_sign(
          {sources.back()[0], sources.back()[1]},
          {{"level", c.level}, {"timestamp_source", source}, {"output_placement", p.arg}}));
    }
    // All three calls go to one process, which shows that a run leaves the session fit for the
    // next.
    const auto lines = run_signed_in(calls);
    const auto results = per_call(lines);
    ASSERT_EQ(results.size(), 3u) << (lines.empty() ? "no lines" : lines.back().dump());
    const auto report_files = reports();
    // The summaries are compared with report_files[run], so reports() has to list the files in the
    // order of the runs.
    ASSERT_EQ(report_files.size(), 3u);

    const auto placement = placements();
    for (std::size_t run = 0; run < placement.size(); ++run) {
      const Placement& p = placement[run];
      SCOPED_TRACE(p.name);
      const Json& summary = results[run].reply;
      ASSERT_TRUE(summary.contains("ok")) << summary.dump();
      EXPECT_EQ(summary["ok"], (Json{{"ok", 2},
                                     {"failed", 0},
                                     {"skipped", 0},
                                     {"aborted_code", nullptr},
                                     {"report_path", report_files[run].string()},
                                     {"error_dirs", Json::array()}}));
      const auto& messages = results[run].messages;
      // One started, one pin_gate, two events for each of the two files and one finished: 1 + 1 +
      // 4 + 1.
      ASSERT_EQ(messages.size(), 7u);
      std::vector<std::string> outputs;
      for (const Json& m : messages) {
        // The names hold the time of signing, so they are taken from the events, checked against
        // the patterns and then used as the expected values below.
        if (m["type"] == "file_succeeded") outputs.push_back(m["output"]);
      }
      ASSERT_EQ(outputs.size(), 2u);
      EXPECT_TRUE(std::regex_match(outputs[0], std::regex(p.a_output))) << outputs[0];
      EXPECT_TRUE(std::regex_match(outputs[1], std::regex(p.b_output))) << outputs[1];
      const std::vector<Json> expected = {
          {{"type", "started"}, {"total", 2}, {"mode", "persistent_session"}},
          {{"type", "pin_gate"}, {"gate", "ok"}, {"remaining_hint", nullptr}},
          {{"type", "file_started"}, {"index", 0}, {"total", 2}, {"name", "a.pdf"}},
          {{"type", "file_succeeded"},
           {"index", 0},
           {"output", outputs[0]},
           {"took_ms", 0},
           {"level", c.level}},
          {{"type", "file_started"}, {"index", 1}, {"total", 2}, {"name", "b.pdf"}},
          {{"type", "file_succeeded"},
           {"index", 1},
           {"output", outputs[1]},
           {"took_ms", 0},
           {"level", c.level}},
          {{"type", "finished"},
           {"ok", 2},
           {"failed", 0},
           {"skipped", 0},
           {"elapsed_ms", 0},
           {"report_ready", true}},
      };
      for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(without_timings(messages[i]), expected[i]) << i;
      }
      const std::string row_tail = ";BAŞARILI;Onaylayan;Token Signer;Kalvex Test Intermediate CA;";
      // The report starts with a UTF-8 byte order mark and ends its lines with CRLF. A signed row
      // has thirteen columns, the last two, error code and text, empty.
      EXPECT_EQ(report_with_times_blanked(read_text(report_files[run])),
                "\xEF\xBB\xBFsira;dosya_adi;kaynak_yolu;durum;rol;imzaci;esys;cikti_yolu;"
                "imza_zamani;seviye;sure_ms;hata_kodu;hata_aciklamasi\r\n"
                "1;a.pdf;" +
                    sources[run][0].string() + row_tail + outputs[0] + ";<zaman>;" + c.level +
                    ";<ms>;;\r\n" + "2;b.pdf;" + sources[run][1].string() + row_tail + outputs[1] +
                    ";<zaman>;" + c.level + ";<ms>;;\r\n");
      // The timestamps have to be checked against the PKI of whoever issued them: that of the
      // account service for the proxy, that of the peers otherwise.
      const signed_pdf::Pki tsa{c.proxy ? service().ca_file().parent_path() : peers().pki_dir()};
      for (std::size_t i = 0; i < 2; ++i)
        expect_accepted(outputs[i], sources[run][i], c.level, tsa);
    }
    // The gate judged the certificate valid: one entry per signed file.
    std::vector<Json> expected_audit;
    // Six entries in the order of the calls, without an override entry among them.
    for (const auto& pair : sources) {
      for (const fs::path& file : pair) {
        expected_audit.push_back({{"action", "sign_pdf"},
                                  {"cert_thumbprint", token_thumbprint()},
                                  {"success", true},
                                  {"file", file.filename().string()},
                                  {"pades_level", c.level},
                                  {"role_name", kRole}});
      }
    }
    EXPECT_EQ(signing_audit(), expected_audit);
    // Removed here because the start of the loop clears the documents and reports but not the
    // audit log.
    fs::remove(data_dir() / "audit.log");
  }
}

}  // namespace
}  // namespace kalvex::testing
