// bulk_sign's timestamps and upgrades through kalvex-ipc when the services
// misbehave: the proxy refusing the session's token, the proxy failing files
// in a row or with a success between, and an upgrade that cannot be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/fixtures.hpp"
#include "tests/tools/kalvex-ipc/bulk_session.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr std::string_view kProxyPath = "/api/v2/auth/rfc3161";

class BulkTimestampsThroughIpc : public BulkIpcTest {
 protected:
  static Json proxy_run() { return {{"level", "B-T"}, {"timestamp_source", {{"kind", "kalvex"}}}}; }
  // The proxy's next answers: a status, or 0 for its real answer.
  void queue_proxy_answers(const std::vector<int>& statuses) const {
    for (const int status : statuses) {
      Json answer = {{"path", kProxyPath}};
      if (status != 0) {
        answer["status"] = status;
        answer["body"] = R"({"error":"FORCED"})";
      }
      service().force(answer);
    }
  }
  std::vector<fs::path> pdfs(int count) const {
    std::vector<fs::path> files;
    for (int i = 0; i < count; ++i) files.push_back(add_pdf(std::string(1, 'a' + i) + ".pdf"));
    return files;
  }
};

// The access token refused once: one refresh with the kept refresh token
// (a remembered sign-in), the same file asked again, and every file
// timestamped.
TEST_F(BulkTimestampsThroughIpc, ARefusedTokenIsRefreshedOnceAndTheRequestRepeated) {
  queue_proxy_answers({401});
  const auto results = per_call(run({ipc_call("auth_login", {{"email", kEmail},
                                                             {"password", kPassword},
                                                             {"rememberMe", true},
                                                             {"rememberDevice", false}}),
                                     bulk_sign(pdfs(2), proxy_run())}));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1].reply["ok"]["ok"], 2) << results[1].reply.dump();
  for (const Json& m : results[1].messages) {
    if (m["type"] == "file_succeeded") {
      EXPECT_EQ(m["level"], "B-T");
    }
  }
  EXPECT_EQ(service().count("/api/v2/auth/refresh"), 1);
  EXPECT_EQ(service().count(kProxyPath), 3);
}

TEST_F(BulkTimestampsThroughIpc, ThreeFailuresInARowStopTheRunAndASuccessBetweenDoesNot) {
  const Json stopped = {{"type", "batch_aborted"},
                        {"code", "TSA_HATASI"},
                        {"reason_tr",
                         "Zaman damgası sunucusuna arka arkaya 3 kez ulaşılamadı; parti "
                         "durduruldu. Bağlantı düzeldiğinde kalan dosyaları yeniden "
                         "imzalayabilirsiniz."},
                        {"done", 3}};  // the files finished, failed ones too
  struct Case {
    std::vector<int> answers;
    int files;
    std::vector<std::string> outcomes;  // per file handled, in order
    Json last;
  };
  const Case cases[] = {
      {{503, 503, 503}, 4, {"file_failed", "file_failed", "file_failed"}, stopped},
      {{503, 503, 0, 503, 503},
       5,
       {"file_failed", "file_failed", "file_succeeded", "file_failed", "file_failed"},
       Json()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files);
    fs::remove_all(docs());
    fs::remove(data_dir() / "audit.log");
    queue_proxy_answers(c.answers);
    const auto results = per_call(run_signed_in({bulk_sign(pdfs(c.files), proxy_run())}));
    ASSERT_EQ(results.size(), 1u);
    const auto& events = results[0].messages;
    std::vector<std::string> outcomes;
    for (const Json& m : events) {
      const std::string type = m["type"];
      if (type.starts_with("file_") && type != "file_started") outcomes.push_back(type);
      if (type == "file_failed") {
        EXPECT_EQ(m["code"], "TSA_HATASI");
        EXPECT_EQ(m["reason_tr"], "Zaman damgası alınamadı");
      }
    }
    EXPECT_EQ(outcomes, c.outcomes);
    const std::size_t failed = std::ranges::count(c.outcomes, "file_failed");
    if (c.last.is_null()) {
      EXPECT_EQ(events.back()["type"], "finished");
      EXPECT_EQ(results[0].reply["ok"]["aborted_code"], nullptr);
    } else {
      EXPECT_EQ(events.back(), c.last);
      EXPECT_EQ(results[0].reply["ok"]["aborted_code"], c.last["code"]);
    }
    EXPECT_EQ(results[0].reply["ok"]["failed"], failed);
    // Every failed file is copied for a later run, and listed.
    std::size_t listed = 0;
    std::istringstream list(read_text(docs() / "hatali" / "hatalar.txt"));
    for (std::string line; std::getline(list, line);)
      listed += line.ends_with("TSA_HATASI\tZaman damgası alınamadı");
    EXPECT_EQ(listed, failed);
  }
}

// The archive timestamp refused: the long-term step fails as a whole and
// the file stays at B-T, as the events, report and audit say.
TEST_F(BulkTimestampsThroughIpc, AFailedUpgradeKeepsTheTimestampedFile) {
  queue_proxy_answers({0, 503});
  const fs::path source = add_pdf("a.pdf");
  const auto results = per_call(run_signed_in(
      {bulk_sign({source}, {{"level", "B-LTA"}, {"timestamp_source", {{"kind", "kalvex"}}}})}));
  ASSERT_EQ(results.size(), 1u);
  const Json summary = results[0].reply["ok"];
  EXPECT_EQ(summary["ok"], 1) << summary.dump();
  std::string output;
  for (const Json& m : results[0].messages) {
    if (m["type"] == "file_succeeded") {
      EXPECT_EQ(m["level"], "B-T");
      output = m["output"];
    }
  }
  EXPECT_EQ(service().count(kProxyPath), 2);
  const std::string pdf = read_text(output);
  EXPECT_TRUE(pdf.starts_with(read_text(source)));
  EXPECT_EQ(pdf.find("/DSS"), std::string::npos);
  EXPECT_NE(read_text(summary["report_path"]).find(";B-T;"), std::string::npos);
  const auto audit = signing_audit();
  ASSERT_EQ(audit.size(), 1u);
  EXPECT_EQ(audit[0]["pades_level"], "B-T");
}

}  // namespace
}  // namespace kalvex::testing
