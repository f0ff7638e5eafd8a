/*
 * Turns each input line into a page message or a menu click and prints what the shell delivers.
 * The thread in feed sends and waits, while replies arrive on the main thread in on_message, so
 * feed must run on another thread or it would wait for itself. Both sides meet in pending_, the
 * ids still without a printed reply, and in tags_, the marks to print with them. mutex_ guards
 * these two, last_id_ and the output stream.
 */
#include "tests/tools/kalvex-ipc/ipc_session.hpp"

#include <future>
#include <string>

namespace kalvex::ipc_tool {
namespace {

using Json = shell::Json;

// The call an object asks for ({"cmd","args"} and "wait" when given), or
// why it is not one.
std::expected<Json, std::string> call_of(const Json& parsed) {
  if (!parsed.is_object()) return std::unexpected("the line is not a JSON object");
  if (!parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    return std::unexpected("\"cmd\" is missing or not a string");
  }
  if (parsed.contains("wait") && !parsed["wait"].is_boolean()) {
    return std::unexpected("\"wait\" is not a boolean");
  }
  // Only a missing "args" becomes an empty object. A value of another type, such as 7, is passed
  // on for the command to judge.
  Json args = parsed.contains("args") ? parsed["args"] : Json::object();
  Json call = {{"cmd", parsed["cmd"]}, {"args", std::move(args)}};
  if (parsed.contains("wait")) call["wait"] = parsed["wait"];
  return call;
}

Json menu_item_json(const shell::MenuItem& item) {
  using Kind = shell::MenuItem::Kind;
  // An item without a shortcut prints "accel":null, so the key is there for items and editing
  // actions alike.
  const Json accel = item.accel.empty() ? Json(nullptr) : Json(item.accel);
  switch (item.kind) {
    case Kind::Separator:
      return {{"separator", true}};
    case Kind::Edit:
      return {
          {"edit", shell::edit_action_name(item.edit)}, {"label", item.label}, {"accel", accel}};
    case Kind::Item:
      break;
  }
  return {{"id", item.id}, {"label", item.label}, {"enabled", item.enabled}, {"accel", accel}};
}

Json menu_json(const shell::MenuBar& bar) {
  Json out = Json::array();
  for (const auto& submenu : bar) {
    Json items = Json::array();
    for (const auto& item : submenu.items) items.push_back(menu_item_json(item));
    out.push_back({{"title", submenu.title}, {"items", std::move(items)}});
  }
  return out;
}

}  // namespace

// Both callbacks hold this, so the session must still exist whenever the shell calls them.
IpcSession::IpcSession(shell::HeadlessShell& shell, std::ostream& out) : shell_(shell), out_(out) {
  shell_.on_delivery([this](std::string_view, std::string_view text) { on_message(text); });
  shell_.on_event([this](std::string_view name, const Json& payload) {
    print({{"event", name}, {"payload", payload}});
  });
}

void IpcSession::print(const Json& line) {
  // Keeps lines from different threads whole. The mutex is not recursive, so a caller must not
  // hold it when printing.
  std::lock_guard lock(mutex_);
  // Text that is not valid UTF-8 is replaced where dump would otherwise throw, and the flush lets
  // a reader on a pipe see the line at once.
  out_ << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
}

// Runs on the main thread for each message the page of main would get.
// Events are printed when emitted, so their deliveries to listeners are not.
void IpcSession::on_message(std::string_view text) {
  const Json message = Json::parse(text);
  const std::string kind = message["t"];
  if (kind == "c") {
    print({{"channel", message["ch"]}, {"message", message["v"]}});
  } else if (kind == "r") {
    // A reply may name a blob in place of carrying its value; the text is then taken from the
    // shell's views, and null stands in when there is none.
    Json value =
        message.contains("blob")
            ? Json::parse(
                  shell_.views().take_blob(message["blob"].get<std::string>()).value_or("null"))
            : message["v"];
    const auto id = message["id"].get<std::int64_t>();
    const char* outcome = message["ok"].get<bool>() ? "ok" : "err";
    std::optional<Tag> tag;
    {
      std::lock_guard lock(mutex_);
      // Extracting removes the tag with its use, and the lock ends here because print takes it
      // again.
      if (auto node = tags_.extract(id)) tag = std::move(node.mapped());
    }
    Json line = Json::object();
    if (tag && tag->key == "i") line["i"] = tag->value;
    line[outcome] = std::move(value);
    if (tag && tag->key == "id") line["id"] = tag->value;
    print(line);
    {
      std::lock_guard lock(mutex_);
      // Only now, with the reply printed, does the id count as answered. Erasing it earlier would
      // let the next line run and print ahead of this reply.
      pending_.erase(id);
    }
    replied_.notify_all();
  }
}

void IpcSession::await(const std::set<std::int64_t>& ids) {
  std::unique_lock lock(mutex_);
  // The condition is tested before sleeping, so replies that came already, or an empty set, return
  // at once.
  replied_.wait(lock, [&] {
    return std::ranges::none_of(ids, [&](std::int64_t id) { return pending_.contains(id); });
  });
}

void IpcSession::await_all_replies() {
  std::unique_lock lock(mutex_);
  replied_.wait(lock, [&] { return pending_.empty(); });
}

std::int64_t IpcSession::send(Json call, std::optional<Tag> tag) {
  std::int64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = ++last_id_;
    // The id and its tag are recorded before the message goes out, since the reply can come on the
    // main thread before page_sends returns. Inserted later, the id would stay in pending_ and its
    // waiter would never wake.
    pending_.insert(id);
    if (tag) tags_.insert_or_assign(id, std::move(*tag));
  }
  Json message = {{"id", id}, {"cmd", std::move(call["cmd"])}, {"args", std::move(call["args"])}};
  shell_.page_sends("main", message.dump());
  return id;
}

void IpcSession::run_call(const Json& line, std::int64_t line_number) {
  const auto call = call_of(line);
  if (!call) {
    print({{"err", "kalvex-ipc: " + call.error()}});
    return;
  }
  // Without waiting, the line number is the only link between the call and its later reply.
  if (!call->value("wait", true)) {
    send(*call, Tag{"id", line_number});
    return;
  }
  await({send(*call, std::nullopt)});
}

// Every element is checked before any is sent: a line is sent whole or not.
void IpcSession::run_calls(const Json& calls) {
  std::vector<Json> checked;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    auto call = call_of(calls[i]);
    // Even "wait":true is refused here, because the whole array is waited for together.
    if (call && call->contains("wait"))
      call = std::unexpected("\"wait\" is for a line of one call");
    if (!call) {
      print({{"err", "kalvex-ipc: call " + std::to_string(i) + ": " + call.error()}});
      return;
    }
    checked.push_back(std::move(*call));
  }
  std::set<std::int64_t> ids;
  for (std::size_t i = 0; i < checked.size(); ++i) {
    // Ids run on through the session while the index restarts for each array: after four earlier
    // calls, an array of two gets ids 5 and 6 but prints "i" 0 and 1.
    ids.insert(send(std::move(checked[i]), Tag{"i", static_cast<std::int64_t>(i)}));
  }
  await(ids);
}

// On the main thread, as a click arrives there; the reply is printed there
// too, so a click that ends the shell still gets it.
void IpcSession::run_menu(const Json& what) {
  std::promise<void> done;
  shell_.post_to_main([&] {
    if (what.is_null()) {
      print({{"ok", menu_json(shell_.menu())}});
    } else if (what.is_string()) {
      // An unknown or disabled item gets the same {"ok":null}; what a click did shows only in the
      // lines before it.
      shell_.click_menu(what.get<std::string>());
      print({{"ok", nullptr}});
    } else {
      print({{"err", "kalvex-ipc: \"menu\" is neither null nor an item id"}});
    }
    done.set_value();
  });
  // Keeps this frame alive until the task is done with it, as the task uses its locals by
  // reference.
  done.get_future().wait();
}

void IpcSession::run_line(const Json& line, std::int64_t line_number) {
  if (line.is_array()) {
    run_calls(line);
  } else if (line.is_object() && line.contains("menu")) {
    run_menu(line["menu"]);
  } else {
    run_call(line, line_number);
  }
}

void IpcSession::feed(std::istream& in) {
  std::int64_t line_number = 0;
  for (std::string text; std::getline(in, text);) {
    // Lines that are not JSON count too, so "id" matches the position in the input.
    ++line_number;
    const Json line = Json::parse(text, nullptr, false);
    if (line.is_discarded()) {
      print({{"err", "kalvex-ipc: the line is not JSON"}});
      continue;
    }
    run_line(line, line_number);
    if (shell_.exiting()) return;  // exit_app or the menu's exit: nothing after its reply
  }
  // Calls sent with "wait":false may still be running; ending the shell first would lose their
  // replies.
  await_all_replies();
  shell_.exit(0);
}

}  // namespace kalvex::ipc_tool
