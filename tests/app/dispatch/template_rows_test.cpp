#include <gtest/gtest.h>

#include "tests/app/dispatch/headless_app.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {
namespace {

// The template rows answer the JSON text their commands wrote, so a number
// reaches the page spelled as in the record files, not as the JSON library
// would print it.
TEST(TemplateRows, RepliesKeepTheRecordWritersSpellingOfNumbers) {
  TempDir home("dispatch-templates");
  EnvOverrides env("HOME", home.path().string());
  HeadlessApp app;
  const auto record = HeadlessApp::Json::parse(
      R"({"id":"t1","name":"Ad","kept":[0.00001,1e15,1.5e-7],"pages":[{"page":0,"w":595,"h":842}]})");
  ASSERT_TRUE(app.call("template_save", {{"template", record}}).contains("ok"));

  app.shell().page_sends("main", R"({"id":99,"cmd":"template_get","args":{"id":"t1"}})");
  std::string reply;
  ASSERT_TRUE(app.shell().pump_until(
      [&] {
        for (const auto& text : app.shell().take_delivered("main")) {
          if (text.find("\"id\":99") != std::string::npos) reply = text;
        }
        return !reply.empty();
      },
      std::chrono::seconds(30)));
  EXPECT_NE(reply.find(R"("kept":[0.00001,1000000000000000.0,1.5e-7])"), std::string::npos)
      << reply;
  EXPECT_NE(reply.find(R"("w":595.0,"h":842.0)"), std::string::npos) << reply;

  EXPECT_EQ(
      app.call("template_save", {{"template", {{"id", "t2"}}}}),
      HeadlessApp::Json::parse(
          R"({"err":"invalid args `template` for command `template_save`: missing field `name`"})"));
}

}  // namespace
}  // namespace kalvex::testing
