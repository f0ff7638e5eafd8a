// sign_pdf through kalvex-ipc at every level, signed in at the fake account
// service, on the SoftHSM2 token behind the real sign-worker, with the gate
// asking the loopback OCSP responder and CRL server: each file is saved
// where the dialog answered and judged by pdfsig, qpdf and openssl ts.
#include <gtest/gtest.h>

#include "base/file.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/tools/kalvex-ipc/signed_pdf_checks.hpp"
#include "tests/tools/kalvex-ipc/signing_session.hpp"
#include "tests/tools/kalvex-ipc/tool_run.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

class SignPdfLevelsThroughIpc : public SigningSessionTest {};

// An unreadable file gives an empty string instead of a failure, so a missing output shows up
// below as a failed prefix check against the source.
std::string text_of(const fs::path& path) {
  const auto bytes = file::read_all(path);
  return bytes ? std::string(as_text(*bytes)) : "";
}

TEST_F(SignPdfLevelsThroughIpc, SavesEveryLevelWhereTheDialogAnswered) {
  struct Case {
    std::string level;
    Json timestamp_source;  // null: the service's proxy
    bool through_proxy;
  };
  const Json direct = {{"kind", "direct"}, {"url", peers().tsa_url()}};
  // B-T appears twice to cover both timestamp routes. The position in this table also fixes the
  // request number, the output name and the expected audit order.
  const Case cases[] = {
      {"B-B", nullptr, false}, {"B-T", direct, false},   {"B-T", nullptr, true},
      {"B-LT", direct, false}, {"B-LTA", direct, false},
  };
  const fs::path source = add_pdf("sozlesme.pdf");
  std::vector<Json> calls;
  std::vector<std::string> answers;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Json request = sign_request(source, cases[i].level);
    // For the proxy the key is left out of the request altogether instead of being sent as null.
    if (!cases[i].timestamp_source.is_null())
      request["timestamp_source"] = cases[i].timestamp_source;
    // Request numbers start at 1 while the table starts at 0: case 2 is request 3 and saves to
    // imzali-2.pdf. Dialog answers are used in order, so both lists must grow together.
    calls.push_back(sign_pdf_call(std::move(request), static_cast<int>(i + 1)));
    answers.push_back((docs() / ("imzali-" + std::to_string(i) + ".pdf")).string());
  }
  answer_dialogs(answers);
  const auto lines = run_signed_in(calls);
  const auto replies = replies_of(lines);
  // The loop below indexes replies by case, so a short run has to stop here.
  ASSERT_EQ(replies.size(), std::size(cases)) << Json(lines).dump();

  const std::string source_text = text_of(source);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.level + (c.through_proxy ? " through the proxy" : ""));
    ASSERT_TRUE(replies[i].contains("ok")) << replies[i].dump();
    EXPECT_EQ(replies[i]["ok"].dump(), R"({"status":"signed","output_path":")" + answers[i] +
                                           R"(","achieved_level":")" + c.level +
                                           R"(","timestamp_degraded":null})");
    // Levels above B-B report one more step, and its place is fixed: the timestamp covers the
    // signature value, so it follows pin_and_sign and precedes saving.
    std::vector<std::string> steps = {"document_check", "cert_revocation_check", "pin_and_sign"};
    if (c.level != "B-B") steps.push_back("timestamp");
    steps.push_back("saving");
    EXPECT_EQ(progress_steps(lines, static_cast<int>(i + 1)), steps);

    const fs::path output = answers[i];
    const std::string signed_text = text_of(output);
    // Signing must append to the file: the source bytes stay untouched at the front, and
    // everything new comes after them.
    EXPECT_TRUE(signed_text.starts_with(source_text));
    signed_pdf::expect_checkers_accept(output, {peers().pki_dir()}, home().path());

    const auto signatures = signed_pdf::signatures_of(to_bytes(signed_text));
    // B-LTA adds a document timestamp, which is found as a second signature entry after the user's
    // own.
    ASSERT_EQ(signatures.size(), c.level == "B-LTA" ? 2u : 1u);
    ASSERT_FALSE(signatures[0].doc_timestamp);
    // The proxy's token chains to the account service's own authority and a direct one to the
    // peers', so each has to be checked against the matching directory.
    const signed_pdf::Pki tsa_pki{c.through_proxy ? service().ca_file().parent_path()
                                                  : peers().pki_dir()};
    // This runs for B-B as well, where the expected result is a refusal because the CMS holds no
    // token.
    const auto timestamp =
        signed_pdf::verify_signature_timestamp(signatures[0].cms, tsa_pki, home().path());
    EXPECT_EQ(signed_pdf::accepted(timestamp), c.level != "B-B") << timestamp.out << timestamp.err;

    const bool long_term = c.level == "B-LT" || c.level == "B-LTA";
    // Comparing with long_term checks both directions: B-LT and B-LTA must contain the validation
    // data, and B-B and B-T must not.
    EXPECT_EQ(signed_text.find("/DSS") != std::string::npos, long_term);
    EXPECT_EQ(signed_text.find("/VRI") != std::string::npos, long_term);
    if (c.level == "B-LTA") {
      EXPECT_TRUE(signatures[1].doc_timestamp);
      const auto archive =
          signed_pdf::verify_document_timestamp(signatures[1], {peers().pki_dir()}, home().path());
      EXPECT_TRUE(signed_pdf::accepted(archive)) << archive.out << archive.err;
    }
  }
  // The output goes to a separate file, so the source must read the same after five signings.
  EXPECT_EQ(text_of(source), source_text);
  std::vector<std::string> saved_levels;
  // The log also holds other actions of the session, so only sign_pdf entries are compared, in the
  // order they were written.
  for (const Json& entry : audit_entries(data_dir())) {
    if (entry["action"] != "sign_pdf") continue;
    EXPECT_EQ(entry["success"], true) << entry.dump();
    saved_levels.push_back(entry.value("pades_level", ""));
  }
  EXPECT_EQ(saved_levels, (std::vector<std::string>{"B-B", "B-T", "B-T", "B-LT", "B-LTA"}));
}

}  // namespace
}  // namespace kalvex::testing
