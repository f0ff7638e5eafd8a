/*
 * Drives a browser over the WebDriver protocol by turning method calls into HTTP requests to a
 * driver. The requests all pass through command(), which raises WebDriverError for transport
 * failures, malformed answers and statuses other than 200, and otherwise returns the answer's
 * "value". The constructor opens the session and stores its id; session_path() puts that id into
 * later paths and throws once close() has cleared it. Elements are held as plain id strings, which
 * reference() and element_of() convert to and from the JSON form that scripts exchange.
 */
#include "tests/support/webdriver.hpp"

#include <thread>

#include "base/base64.hpp"

namespace kalvex::testing {

namespace {

// The key under which WebDriver names an element in its answers.
constexpr char kElementKey[] = "element-6066-11e4-a52e-4f735466cecf";

// Throws instead of returning an error because it runs in the constructor's initializer list.
http::Client make_client() {
  http::Options options;
  options.user_agent = "kalvex-tests";
  // Starting the browser is the slowest command; two minutes covers it on a
  // loaded machine.
  options.total_timeout = std::chrono::minutes(2);
  // 64u << 20 is 67,108,864 bytes. Screenshots arrive as Base64 inside JSON, four characters for
  // three bytes, so a PNG of nearly 48 MiB still fits.
  options.max_body_bytes = 64u << 20;
  auto client = http::Client::create(options);
  if (!client) throw WebDriverError("http client: " + client.error().text);
  return std::move(*client);
}

// Unlike JavaScript, this counts 0, "" and empty arrays as true, so a polled script returning one
// of them ends the wait. A script's undefined arrives as null.
bool is_truthy(const WebDriver::Json& value) {
  return !value.is_null() && !(value.is_boolean() && !value.get<bool>());
}

}  // namespace

WebDriver::WebDriver(std::string driver_url, const Json& capabilities)
    : driver_url_(std::move(driver_url)), client_(make_client()) {
  // The path is written out because session_path() would throw while session_ is still empty.
  const Json answer =
      command(http::Method::Post, "/session", {{"capabilities", {{"alwaysMatch", capabilities}}}});
  session_ = answer.at("sessionId").get<std::string>();
}

WebDriver::~WebDriver() { close(); }

void WebDriver::close() {
  if (!session_) return;
  // Built before the reset, since session_path() needs the id.
  const std::string path = session_path("");
  // Cleared before the request, so a failed delete is not tried again by a second close() or the
  // destructor.
  session_.reset();
  try {
    command(http::Method::Delete, path);
  } catch (const WebDriverError&) {
    // The driver ends the browser whatever it answers ("no such window" when
    // the window went first).
  }
}

std::string WebDriver::find(const By& by, std::chrono::milliseconds within) {
  const Json selector = {{"using", by.strategy}, {"value", by.value}};
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (true) {
    // The plural endpoint answers an empty array when nothing matches; the singular one answers an
    // error, which command() would throw and so end the polling.
    const Json found = command(http::Method::Post, session_path("/elements"), selector);
    if (!found.empty()) return found.at(0).at(kElementKey).get<std::string>();
    // Checked after the lookup, so a `within` of zero still looks once.
    if (std::chrono::steady_clock::now() > deadline)
      throw WebDriverError("no element found by " + by.strategy + " " + by.value);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool WebDriver::exists(const By& by) {
  return !command(http::Method::Post, session_path("/elements"),
                  {{"using", by.strategy}, {"value", by.value}})
              .empty();
}

void WebDriver::click(const std::string& element) {
  // The protocol wants a JSON object even without parameters; the default null body would make
  // command() send none.
  command(http::Method::Post, session_path("/element/" + element + "/click"), Json::object());
}

void WebDriver::type(const std::string& element, std::string_view text) {
  command(http::Method::Post, session_path("/element/" + element + "/value"), {{"text", text}});
}

std::string WebDriver::text(const std::string& element) {
  return command(http::Method::Get, session_path("/element/" + element + "/text"))
      .get<std::string>();
}

std::string WebDriver::element_of(const Json& answer) {
  return answer.at(kElementKey).get<std::string>();
}

WebDriver::Json WebDriver::reference(const std::string& element) {
  return {{kElementKey, element}};
}

void WebDriver::drag(const std::string& element, int from_x, int from_y, int to_x, int to_y) {
  constexpr int kSteps = 8;
  Json moves = Json::array();
  moves.push_back({{"type", "pointerMove"},
                   {"duration", 0},
                   {"origin", reference(element)},
                   {"x", from_x},
                   {"y", from_y}});
  moves.push_back({{"type", "pointerDown"}, {"button", 0}});
  // Multiplying before dividing makes the last step land exactly on the target: from 0 to 100
  // gives 12, 25, 37, 50, 62, 75, 87, 100, whereas 100 / 8 * 8 would stop at 96.
  for (int step = 1; step <= kSteps; ++step) {
    moves.push_back({{"type", "pointerMove"},
                     {"duration", 30},
                     {"origin", reference(element)},
                     {"x", from_x + (to_x - from_x) * step / kSteps},
                     {"y", from_y + (to_y - from_y) * step / kSteps}});
  }
  moves.push_back({{"type", "pointerUp"}, {"button", 0}});
  const Json pointer = {{"type", "pointer"},
                        {"id", "mouse"},
                        {"parameters", {{"pointerType", "mouse"}}},
                        {"actions", moves}};
  command(http::Method::Post, session_path("/actions"), {{"actions", Json::array({pointer})}});
}

// The actions of one key source run one after another, so {Shift, Tab} becomes Shift down, Tab
// down, Tab up, Shift up.
void WebDriver::press(const std::vector<std::string>& keys) {
  Json actions = Json::array();
  for (const std::string& key : keys) actions.push_back({{"type", "keyDown"}, {"value", key}});
  for (auto key = keys.rbegin(); key != keys.rend(); ++key)
    actions.push_back({{"type", "keyUp"}, {"value", *key}});
  const Json keyboard = {{"type", "key"}, {"id", "keyboard"}, {"actions", actions}};
  command(http::Method::Post, session_path("/actions"), {{"actions", Json::array({keyboard})}});
}

WebDriver::Json WebDriver::execute(std::string_view script, const Json& args) {
  return command(http::Method::Post, session_path("/execute/sync"),
                 {{"script", script}, {"args", args}});
}

// The script runs at least once. An error in it is thrown at once by execute() and is not retried;
// `what` serves just the timeout message.
WebDriver::Json WebDriver::wait_until(std::string_view script, std::chrono::milliseconds within,
                                      std::string_view what, const Json& args) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (true) {
    Json value = execute(script, args);
    if (is_truthy(value)) return value;
    if (std::chrono::steady_clock::now() > deadline)
      throw WebDriverError("timed out waiting for " + std::string(what));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

WebDriver::Json WebDriver::window_rect() {
  return command(http::Method::Get, session_path("/window/rect"));
}

Bytes WebDriver::screenshot() {
  const auto png =
      base64::decode(command(http::Method::Get, session_path("/screenshot")).get<std::string>());
  if (!png) throw WebDriverError("screenshot is not Base64");
  return *png;
}

WebDriver::Json WebDriver::command(http::Method method, const std::string& path, const Json& body) {
  http::Request request;
  request.method = method;
  request.url = driver_url_ + path;
  // A null body means a request with neither content nor Content-Type, as for Get and Delete.
  if (!body.is_null()) {
    const std::string text = body.dump();
    request.headers.push_back({"Content-Type", "application/json"});
    request.body.assign(text.begin(), text.end());
  }
  const auto response = client_.send(request);
  if (!response) throw WebDriverError(path + ": " + response.error().text);
  // The body has a result of its own, apart from the response's, so it is checked separately.
  if (!response->body) throw WebDriverError(path + ": " + response->body.error().text);
  const std::string_view text = as_text(*response->body);
  // With exceptions off, bad JSON yields a discarded value, so the error below can quote the raw
  // text.
  const Json answer = Json::parse(text, nullptr, false);
  if (answer.is_discarded() || !answer.contains("value"))
    throw WebDriverError(path + ": not a WebDriver answer: " + std::string(text));
  const Json& value = answer.at("value");
  if (response->status != 200) {
    throw WebDriverError(path + ": " + value.value("error", std::string("error")) + ": " +
                         value.value("message", std::string()));
  }
  return value;
}

std::string WebDriver::session_path(std::string_view rest) const {
  if (!session_) throw WebDriverError("no WebDriver session");
  return "/session/" + *session_ + std::string(rest);
}

}  // namespace kalvex::testing
