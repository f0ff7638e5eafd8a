#include <gtest/gtest.h>

#include "base/json.hpp"
#include "platform/error_report/client.hpp"
#include "platform/error_report/dsn.hpp"
#include "tests/support/http_sink.hpp"

namespace kalvex::error_report {
namespace {

using namespace std::chrono_literals;

TEST(Dsn, ParsesKeyHostPathAndProject) {
  const auto full = Dsn::parse("https://0123abcd@reports.example.org:8443/sub/dir/17");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->envelope_url(), "https://reports.example.org:8443/sub/dir/api/17/envelope/");
  EXPECT_EQ(full->auth_header("c/1"),
            "Sentry sentry_version=7, sentry_key=0123abcd, sentry_client=c/1");
  EXPECT_EQ(Dsn::parse("http://k:old-secret@127.0.0.1:9/3/")->envelope_url(),
            "http://127.0.0.1:9/api/3/envelope/");
  for (const char* bad : {"", "ftp://k@h/1", "https://h/1", "https://@h/1", "https://k@h",
                          "https://k@h/", "https://k@h/abc", "https://k@h/1?x=2", "k@h/1"}) {
    EXPECT_FALSE(Dsn::parse(bad).has_value()) << bad;
  }
}

// The event JSON of the only envelope that reached the sink.
json::Value event_of(const testing::HttpSink::Request& request) {
  const std::string& body = request.body;
  const std::size_t first = body.find('\n');
  const std::size_t second = body.find('\n', first + 1);
  const auto header = json::parse(std::string_view(body).substr(0, first));
  const auto item = json::parse(std::string_view(body).substr(first + 1, second - first - 1));
  EXPECT_TRUE(header && item);
  if (!header || !item) return {};
  EXPECT_EQ(item->value.at("type"), "event");
  const std::string event_text =
      body.substr(second + 1, item->value.at("length").get<std::size_t>());
  EXPECT_EQ(body.substr(second + 1 + event_text.size()), "\n");
  const auto event = json::parse(event_text);
  EXPECT_TRUE(event.has_value());
  if (!event) return {};
  EXPECT_EQ(header->value.at("event_id"), event->value.at("event_id"));
  return event->value;
}

TEST(ErrorReportClient, SendsAnEnvelopeThroughTheBeforeSendHookAndFlushesOnDrop) {
  testing::HttpSink sink;
  const std::string dsn = "http://feedc0de@127.0.0.1:" + std::to_string(sink.port()) + "/42";
  {
    auto guard = init(Options{.dsn = dsn,
                              .release = "kalvex-vivu-vevar@0.3.2",
                              .before_send =
                                  [](Event& e) {
                                    if (e.message) *e.message += " (hooked)";
                                    for (auto& b : e.breadcrumbs) {
                                      if (b.message) *b.message = "crumb hooked";
                                    }
                                  },
                              .max_breadcrumbs = 2});
    ASSERT_TRUE(guard.has_value());
    EXPECT_TRUE(is_running());
    for (const char* m : {"one", "two", "three"}) {
      add_breadcrumb(Breadcrumb{time::system_now(), Level::Info, "log", std::string(m)});
    }
    capture_message("panic at x: boom", Level::Fatal);
  }
  EXPECT_FALSE(is_running());
  const auto requests = sink.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/api/42/envelope/");
  EXPECT_EQ(r.headers.at("content-type"), "application/x-sentry-envelope");
  EXPECT_TRUE(
      r.headers.at("x-sentry-auth").starts_with("Sentry sentry_version=7, sentry_key=feedc0de,"));
  const json::Value event = event_of(r);
  EXPECT_EQ(event.at("message").at("formatted"), "panic at x: boom (hooked)");
  EXPECT_EQ(event.at("level"), "fatal");
  EXPECT_EQ(event.at("release"), "kalvex-vivu-vevar@0.3.2");
  EXPECT_EQ(event.at("event_id").get<std::string>().size(), 32u);
  ASSERT_EQ(event.at("breadcrumbs").at("values").size(), 2u);
  EXPECT_EQ(event.at("breadcrumbs").at("values")[0].at("message"), "crumb hooked");
}

TEST(ErrorReportClient, NothingIsSentWithoutARunningClient) {
  testing::HttpSink sink;
  EXPECT_FALSE(init(Options{.dsn = "not a dsn"}).has_value());
  EXPECT_FALSE(is_running());
  capture_message("nobody listens", Level::Error);
  EXPECT_TRUE(flush(100ms));
  {
    auto guard = init(Options{.dsn = "http://k@127.0.0.1:" + std::to_string(sink.port()) + "/1"});
    ASSERT_TRUE(guard.has_value());
    capture_message("sent", Level::Error);
    ASSERT_TRUE(flush(5s));
  }
  capture_message("after the guard", Level::Error);
  ASSERT_EQ(sink.requests().size(), 1u);
  EXPECT_EQ(event_of(sink.requests()[0]).at("message").at("formatted"), "sent");
}

}  // namespace
}  // namespace kalvex::error_report
