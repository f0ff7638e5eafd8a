#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// One command call of a page and the means to answer it. Replies and channel
// messages go into the calling view's one ordered queue, so every message a
// command sends on its channels reaches the page before its reply. Both may be
// used from any thread.
namespace kalvex::shell {

using Json = nlohmann::ordered_json;

class ViewHub;

namespace detail {
struct CallTarget;    // the view, its page load and the call's id
struct ChannelState;  // one channel's count and end
}  // namespace detail

// The native end of a page's progress channel ("__CHANNEL__:<id>"). Messages
// are numbered from 0 in the order sent; the channel ends (the page gets
// {t:"ce",ch,n}) when its call answers.
class ChannelSink {
 public:
  // False, the message dropped, once the channel has ended.
  bool send(const Json& message) const;
  std::uint64_t id() const;

 private:
  friend class Reply;
  explicit ChannelSink(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::ChannelState> state_;
};

// Answers one call exactly once. A Reply dropped without an answer sends
// nothing (restart_app never answers).
class Reply {
 public:
  Reply(Reply&&) noexcept = default;
  Reply& operator=(Reply&&) noexcept = default;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply() = default;

  // The call's channel with this id, opened on first use.
  ChannelSink channel(std::uint64_t id);

  // Ends the open channels, then queues {t:"r",id,ok,v}. A large success
  // value is parked for a one-time fetch instead (ViewHub::take_blob).
  void resolve(const Json& value) &&;
  // As resolve, for a value its command wrote as JSON text itself (so that
  // its numbers keep their own spelling).
  void resolve_text(std::string value_text) &&;
  void reject(const Json& error) &&;

  bool answered() const { return target_ == nullptr; }

 private:
  friend class ViewHub;
  explicit Reply(std::shared_ptr<detail::CallTarget> target) : target_(std::move(target)) {}
  void answer(bool ok, std::string value_text);

  std::shared_ptr<detail::CallTarget> target_;
  std::vector<std::shared_ptr<detail::ChannelState>> channels_;
};

struct Call {
  std::string cmd;
  Json args;           // the payload as the page sent it; any JSON value
  std::string window;  // label of the calling window
  Reply reply;
};

// The application's dispatcher, called on the main thread for every admitted
// call that is not the shell's own. True: it took the call and answers it
// through call.reply, now or later (it may move the call away). False: not a
// command of the application; the call is left as it was and the shell
// rejects it with "Command <cmd> not found".
using CommandHandler = std::function<bool(Call& call)>;

}  // namespace kalvex::shell
