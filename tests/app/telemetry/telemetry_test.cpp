#include <gtest/gtest.h>

#include "app/telemetry/client.hpp"
#include "app/telemetry/consent.hpp"
#include "base/file.hpp"
#include "base/json.hpp"
#include "tests/support/http_sink.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::telemetry {
namespace {

using namespace std::chrono_literals;

class Consent : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    home_.emplace("HOME", dir_.string());
  }
  void write_config(std::string_view text) {
    std::filesystem::create_directories(dir_ / ".kalvex-qes");
    ASSERT_TRUE(file::write_all(dir_ / ".kalvex-qes" / "config.json", as_bytes(text)));
  }
  std::optional<testing::EnvOverrides> home_;
};

TEST_F(Consent, StoredAnswerOrNeverAsked) {
  EXPECT_EQ(load_consent(), ConsentStatus::NeverAsked);
  const struct {
    std::string_view config;
    ConsentStatus status;
  } cases[] = {
      {R"({"telemetry_consent": true})", ConsentStatus::Accepted},
      {R"({"telemetry_consent": false, "x": 1})", ConsentStatus::Declined},
      {R"({"telemetry_consent": null})", ConsentStatus::NeverAsked},
      {R"({})", ConsentStatus::NeverAsked},
      {R"({"telemetry_consent": "yes"})", ConsentStatus::NeverAsked},
      {R"({"telemetry_consent": true)", ConsentStatus::NeverAsked},
  };
  for (const auto& c : cases) {
    write_config(c.config);
    EXPECT_EQ(load_consent(), c.status) << c.config;
  }
  EXPECT_EQ(consent_text(ConsentStatus::NeverAsked), "never_asked");
  EXPECT_EQ(consent_text(ConsentStatus::Declined), "declined");
  EXPECT_EQ(consent_text(ConsentStatus::Accepted), "accepted");
}

std::string sink_dsn(const testing::HttpSink& sink) {
  return "http://0123456789abcdef0123456789abcdef@127.0.0.1:" + std::to_string(sink.port()) + "/7";
}

// The message of the event in an envelope the sink received.
std::string message_of(const testing::HttpSink::Request& request) {
  const std::size_t second = request.body.find('\n', request.body.find('\n') + 1);
  const auto event = json::parse(std::string_view(request.body).substr(second + 1));
  if (!event) return "<no event>";
  return event->value.at("message").at("formatted").get<std::string>();
}

TEST(ErrorReporting, NoRequestLeavesWithoutConsentOrEndpoint) {
  testing::HttpSink sink;
  for (const ConsentStatus status : {ConsentStatus::NeverAsked, ConsentStatus::Declined}) {
    EXPECT_FALSE(init_if_consented(status, sink_dsn(sink)).has_value());
  }
  EXPECT_FALSE(init_if_consented(ConsentStatus::Accepted, "").has_value());
  EXPECT_FALSE(error_report::is_running());
  report_error("sign_pdf", "/Users/ayse/a.pdf");
  error_report::capture_message("direct", error_report::Level::Error);
  EXPECT_TRUE(sink.requests().empty());
}

TEST(ErrorReporting, ConsentedReportsReachTheSinkScrubbed) {
  testing::HttpSink sink;
  {
    auto guard = init_if_consented(ConsentStatus::Accepted, sink_dsn(sink));
    ASSERT_TRUE(guard.has_value());
    error_report::add_breadcrumb(error_report::Breadcrumb{
        time::system_now(), error_report::Level::Info, "log", "read /home/bob/x.pdf"});
    report_error("sign_pdf", "/Users/ayse/Belgeler/Sözleşme.pdf kaydedilemedi");
    // Texts that did not pass the caller's scrubbing are scrubbed on the way out.
    error_report::capture_message("panic at C:\\Users\\Ali\\b.txt", error_report::Level::Fatal);
  }
  const auto requests = sink.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(message_of(requests[0]), "sign_pdf: /Users/<user>/Belgeler/<file>.pdf kaydedilemedi");
  EXPECT_EQ(message_of(requests[1]), "panic at C:\\Users\\<user>\\<file>.txt");
  EXPECT_NE(requests[0].body.find("\"message\":\"read /home/<user>/<file>.pdf\""),
            std::string::npos);
  EXPECT_NE(requests[0].body.find("\"release\":\"kalvex-vivu-vevar@"), std::string::npos);
  EXPECT_EQ(requests[0].body.find("ayse"), std::string::npos);
}

}  // namespace
}  // namespace kalvex::telemetry
