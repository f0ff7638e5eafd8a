#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "platform/http/client.hpp"

namespace kalvex::testing {

// A WebDriver command that failed: the driver's error and message, or why no
// answer came. A scenario is a chain of steps where any failed step ends it,
// so the client throws this and GoogleTest reports it as the test's failure.
class WebDriverError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How an element is looked for: a CSS selector or an XPath expression.
struct By {
  std::string strategy;
  std::string value;
  static By css(std::string_view selector) { return {"css selector", std::string(selector)}; }
  static By xpath(std::string_view path) { return {"xpath", std::string(path)}; }
};

// A small client of the W3C WebDriver protocol over HTTP: one session on a
// driver at 127.0.0.1.
class WebDriver {
 public:
  using Json = nlohmann::json;

  // Opens a session with these capabilities ("alwaysMatch").
  WebDriver(std::string driver_url, const Json& capabilities);
  WebDriver(const WebDriver&) = delete;
  WebDriver& operator=(const WebDriver&) = delete;
  // Ends the session, which ends the browser, when it is still open.
  ~WebDriver();
  // The same at once; safe to call again.
  void close();

  // The first element found `by`, waiting up to `within` for one to exist.
  std::string find(const By& by, std::chrono::milliseconds within);
  // Whether an element is found `by` now.
  bool exists(const By& by);
  void click(const std::string& element);
  void type(const std::string& element, std::string_view text);
  std::string text(const std::string& element);
  // The element an execute() answer names.
  static std::string element_of(const Json& answer);
  // The argument that hands an element to execute().
  static Json reference(const std::string& element);
  // Presses the mouse at `from` and releases it at `to`, viewport pixels
  // relative to the element's centre, in small steps as a hand drags.
  void drag(const std::string& element, int from_x, int from_y, int to_x, int to_y);
  // Presses `keys` together to the focused element, as a hand presses a
  // chord: each down in order, then each up in reverse. Keys are WebDriver
  // key values ("\uE008" Shift, "\uE004" Tab).
  void press(const std::vector<std::string>& keys);

  // Runs `script` (a function body, `arguments` available) in the page and
  // gives its return value.
  Json execute(std::string_view script, const Json& args = Json::array());
  // Polls `script` until it returns a value other than false, null or
  // undefined, and gives that value.
  Json wait_until(std::string_view script, std::chrono::milliseconds within, std::string_view what,
                  const Json& args = Json::array());

  Json window_rect();
  Bytes screenshot();

 private:
  Json command(http::Method method, const std::string& path, const Json& body = nullptr);
  std::string session_path(std::string_view rest) const;

  std::string driver_url_;
  std::optional<std::string> session_;
  http::Client client_;
};

}  // namespace kalvex::testing
