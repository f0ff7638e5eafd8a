#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/call.hpp"

// The IPC state every shell implementation shares: per view (named by its
// window's label) one ordered queue of outgoing messages, the event listeners
// of the page now loaded and the page-load generation that lets replies of an
// earlier load be discarded; the one-time fetches of large replies; and the
// admission of calls.
//
// An implementation feeds it the page's messages (receive), page loads and
// closed views, and drains the queue (take_outgoing) on the main thread when
// `wake` tells it a view has something to deliver. Each outgoing message is
// JSON text for the page's window.__KALVEX_IPC__.deliver(m):
//   {"t":"r","id":..,"ok":true|false,"v":..}  reply
//   {"t":"r","id":..,"ok":true,"blob":"<token>"}  large reply, fetched from
//                                                  our origin at /__ipc/<token>
//   {"t":"c","ch":n,"i":i,"v":..}  channel message i
//   {"t":"ce","ch":n,"n":count}    channel ended
//   {"t":"ev","name":..,"v":..}    event
namespace kalvex::shell {

inline constexpr std::string_view kBlobPathPrefix = "/__ipc/";
// A success value whose JSON text is longer than this goes by one-time fetch.
inline constexpr std::size_t kDefaultBlobThreshold = std::size_t{1} << 20;

class ViewHub : public std::enable_shared_from_this<ViewHub> {
 public:
  // Called from any thread when a view's queue goes from empty to not empty;
  // the implementation then drains it on the main thread.
  using Wake = std::function<void(std::string_view window)>;

  static std::shared_ptr<ViewHub> create(Wake wake,
                                         std::size_t blob_threshold = kDefaultBlobThreshold);

  // Installed once, before the event loop runs.
  void set_command_handler(CommandHandler handler);

  // A message from the page of `window` (main thread): the text
  // {"id":..,"cmd":"..","args":..}. `our_origin` says whether the view shows
  // our own origin; from any other page every call is refused. Admitted
  // calls go to the shell's own event commands or the command handler.
  void receive(std::string_view window, bool our_origin, std::string_view text);

  // The view of `window` starts loading a page: its listeners go, and the
  // replies and channel messages of calls from the earlier page are dropped.
  void page_loaded(std::string_view window);
  void view_closed(std::string_view window);

  // Queues {t:"ev",name,v} for every view listening for `name` now.
  void emit(std::string_view name, const Json& payload);

  // The view's queued messages, oldest first; the queue is left empty.
  std::vector<std::string> take_outgoing(std::string_view window);

  // The JSON text of a large reply, once; none for an unknown or used token.
  std::optional<std::string> take_blob(std::string_view token);

  // Private to the hub and its replies.
  struct Key {};
  ViewHub(Key, Wake wake, std::size_t blob_threshold);
  void push(std::string_view window, std::uint64_t generation, std::string message);
  std::string park_blob(std::string_view window, std::string text);
  std::size_t blob_threshold() const { return blob_threshold_; }

 private:
  struct View {
    std::uint64_t generation = 0;
    std::vector<std::string> queue;
    std::map<std::uint32_t, std::string> listeners;  // listener id -> event name
  };
  struct Blob {
    std::string window;
    std::string text;
  };

  Reply make_reply(std::string_view window, const Json& id);
  void answer_own_command(Call& call);
  View& view_locked(std::string_view window);

  Wake wake_;
  std::size_t blob_threshold_;
  CommandHandler handler_;
  std::mutex mutex_;
  std::map<std::string, View, std::less<>> views_;
  std::map<std::string, Blob, std::less<>> blobs_;
  std::uint32_t next_listener_ = 1;
};

}  // namespace kalvex::shell
