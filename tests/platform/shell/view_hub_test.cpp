/*
 * Drives a hub with no window behind it: page text goes in through receive, the handler set in
 * SetUp answers or declines the command, and take_outgoing hands back the queued JSON texts. The
 * hub answers the event commands itself, as the handler does not know them. Each test starts with
 * a fresh hub whose "main" page is loaded, and reading the queue empties it, so a test sees only
 * what was queued since its last read.
 */
#include "platform/shell/view_hub.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kalvex::shell {
namespace {

// A hub with one view, "main", whose page sends texts; the handler knows
// "echo" (answers its args), "progress" (three channel messages, then the
// reply) and "later" (keeps the call for the test to answer).
class ViewHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hub_ = ViewHub::create([this](std::string_view window) { woken_.emplace_back(window); }, 64);
    hub_->set_command_handler([this](Call& call) {
      if (call.cmd == "echo") {
        std::move(call.reply).resolve(call.args);
      } else if (call.cmd == "progress") {
        // The sink is still in scope when the reply is resolved, so the channel's end message,
        // expected before the reply, cannot wait for the sink's destruction.
        const ChannelSink sink = call.reply.channel(7);
        for (int i = 0; i < 3; ++i) sink.send(i);
        std::move(call.reply).resolve("done");
      } else if (call.cmd == "later") {
        // True is returned although nothing is answered yet: the moved call carries its reply
        // along, and the test resolves it when it likes.
        kept_.emplace(std::move(call));
      } else {
        // False makes the hub answer "not found". Names are compared exactly, so "Echo" ends here
        // while "echo" does not.
        return false;
      }
      return true;
    });
    hub_->page_loaded("main");
  }

  // Works as one step because "echo" and "progress" answer inside receive; after "later" the
  // result is empty.
  std::vector<std::string> send(std::string_view text, bool our_origin = true) {
    hub_->receive("main", our_origin, text);
    return hub_->take_outgoing("main");
  }

  std::shared_ptr<ViewHub> hub_;
  std::vector<std::string> woken_;
  std::optional<Call> kept_;
};

TEST_F(ViewHubTest, AnswersAdmittedCallsAndRefusesTheRest) {
  struct Case {
    std::string_view message;
    bool our_origin;
    std::string_view reply;
  };
  // The id comes back with its JSON type, number or string, and absent args reach the handler as
  // an empty object. A foreign origin is refused even for known commands, and a plugin command
  // outside the admitted ones even for our own origin.
  const Case cases[] = {
      {R"({"id":1,"cmd":"echo","args":{"a":[1,"x"]}})", true,
       R"({"t":"r","id":1,"ok":true,"v":{"a":[1,"x"]}})"},
      {R"({"id":"k","cmd":"echo"})", true, R"({"t":"r","id":"k","ok":true,"v":{}})"},
      {R"({"id":2,"cmd":"Echo","args":{}})", true,
       R"({"t":"r","id":2,"ok":false,"v":"Command Echo not found"})"},
      {R"({"id":3,"cmd":"echo","args":{}})", false,
       R"({"t":"r","id":3,"ok":false,"v":"Command echo not allowed by ACL"})"},
      {R"({"id":4,"cmd":"plugin:event|listen","args":{"event":"x"}})", false,
       R"({"t":"r","id":4,"ok":false,"v":"Command plugin:event|listen not allowed by ACL"})"},
      {R"({"id":5,"cmd":"plugin:updater|check","args":{}})", true,
       R"({"t":"r","id":5,"ok":false,"v":"Command plugin:updater|check not allowed by ACL"})"},
      {R"({"id":6,"cmd":"plugin:event|listen","args":{}})", true,
       R"({"t":"r","id":6,"ok":false,"v":"invalid args `event` for command `plugin:event|listen`: command plugin:event|listen missing required key event"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(send(c.message, c.our_origin), std::vector<std::string>{std::string(c.reply)})
        << c.message;
  }
}

TEST_F(ViewHubTest, DropsMessagesWithoutIdOrCommand) {
  for (const auto text :
       {"not json", "[]", R"({"cmd":"echo"})", R"({"id":1})", R"({"id":1,"cmd":2})"}) {
    EXPECT_TRUE(send(text).empty()) << text;
  }
}

TEST_F(ViewHubTest, ChannelMessagesAndTheirEndPrecedeTheReply) {
  EXPECT_EQ(send(R"({"id":9,"cmd":"progress","args":{}})"),
            (std::vector<std::string>{
                R"({"t":"c","ch":7,"i":0,"v":0})",
                R"({"t":"c","ch":7,"i":1,"v":1})",
                R"({"t":"c","ch":7,"i":2,"v":2})",
                R"({"t":"ce","ch":7,"n":3})",
                R"({"t":"r","id":9,"ok":true,"v":"done"})",
            }));
  // One wake for the burst: the queue went from empty to not empty once.
  EXPECT_EQ(woken_, std::vector<std::string>{"main"});
}

TEST_F(ViewHubTest, EventsReachOnlyListeningViews) {
  hub_->page_loaded("splash");
  // The value 1 in the reply is the listener's id, which the unlisten call below passes back as
  // eventId.
  EXPECT_EQ(send(R"({"id":1,"cmd":"plugin:event|listen","args":{"event":"show-setup-wizard"}})"),
            std::vector<std::string>{R"({"t":"r","id":1,"ok":true,"v":1})"});
  hub_->emit("show-setup-wizard", nullptr);
  hub_->emit("menu:dosya_ac", nullptr);
  EXPECT_EQ(hub_->take_outgoing("main"),
            std::vector<std::string>{R"({"t":"ev","name":"show-setup-wizard","v":null})"});
  EXPECT_TRUE(hub_->take_outgoing("splash").empty());

  // The result is dropped on purpose: send has emptied the queue of the unlisten reply, so the
  // last check can only see an event.
  send(
      R"({"id":2,"cmd":"plugin:event|unlisten","args":{"event":"show-setup-wizard","eventId":1}})");
  hub_->emit("show-setup-wizard", nullptr);
  EXPECT_TRUE(hub_->take_outgoing("main").empty());
}

TEST_F(ViewHubTest, ANewPageLoadDropsListenersAndEarlierReplies) {
  send(R"({"id":1,"cmd":"plugin:event|listen","args":{"event":"e"}})");
  send(R"({"id":2,"cmd":"later","args":{}})");
  hub_->page_loaded("main");
  // The call was made by the page before the reload, so its answer must not reach the page that
  // replaced it.
  std::move(kept_->reply).resolve(1);
  hub_->emit("e", 1);
  EXPECT_TRUE(hub_->take_outgoing("main").empty());
}

TEST_F(ViewHubTest, LargeRepliesAreFetchedOnce) {
  const std::string big(100, 'x');
  // As JSON the value is 102 bytes with its quotes, above the 64 given to the hub in SetUp, so the
  // reply carries a token in place of "v".
  const auto out = send(R"({"id":1,"cmd":"echo","args":")" + big + R"("})");
  ASSERT_EQ(out.size(), 1u);
  const auto message = Json::parse(out[0]);
  ASSERT_TRUE(message.contains("blob")) << out[0];
  EXPECT_FALSE(message.contains("v"));
  const std::string token = message["blob"];
  EXPECT_EQ(hub_->take_blob(token), "\"" + big + "\"");
  EXPECT_EQ(hub_->take_blob(token), std::nullopt);
}

}  // namespace
}  // namespace kalvex::shell
