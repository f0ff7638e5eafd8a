/*
 * Performs blocking HTTP exchanges through libcurl. Client::create checks the setup once; each
 * send then makes its own handle, sets the options and lets on_header and on_body fill a Transfer
 * on its stack while curl_easy_perform runs. Afterwards send sorts the outcome: an error when no
 * usable response came, otherwise a Response whose body holds either the bytes or the reason they
 * are incomplete. Concurrent sends share just the client's constant options and its TrustStore,
 * which reaches each TLS context through use_trust_store.
 */
#include "platform/http/client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>

#include "base/text.hpp"
#include "platform/http/reason_phrase.hpp"
#include "platform/http/trust_store.hpp"

namespace kalvex::http {
namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// libcurl's global state must be set up once, before any handle exists.
CURLcode global_init() {
  static std::once_flag once;
  // Kept static so that later calls get the outcome of the one real initialisation, including a
  // failure.
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result;
}

Error setup_error(std::string text) { return {ErrorKind::Setup, std::move(text)}; }

// Only A to Z are folded, independent of the locale; texts of different length are never equal.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// A header that would let a name or value smuggle in further header lines.
bool is_well_formed(const Header& header) {
  // A NUL counts as bad because the line goes to libcurl as a C string and would be cut there. A
  // colon in the name would move the split: name "X:Y" would be sent as header X.
  const auto bad = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
  return !header.name.empty() && header.name.find(':') == std::string::npos &&
         std::ranges::none_of(header.name, bad) && std::ranges::none_of(header.value, bad);
}

// What the callbacks gather during one transfer.
struct Transfer {
  std::size_t cap = 0;
  Response response;
  Bytes body;
  bool headers_done = false;  // the final response's header block has ended
  bool length_checked = false;
  bool over_cap = false;
};

// Whether the response's Content-Length announces more than `cap` bytes.
bool announces_more(const Response& response, std::size_t cap) {
  // A missing, empty or non-numeric length announces nothing; on_body's running count then
  // enforces the cap alone.
  const auto length = response.header("Content-Length");
  if (!length || length->empty()) return false;
  std::uint64_t value = 0;
  for (const char c : *length) {
    if (c < '0' || c > '9') return false;
    // Testing before the multiplication stops long numbers early, so the value cannot overflow
    // with ordinary caps. With a cap of 100, "1234" grows to 123 and is refused at the '4'; "100"
    // passes, as the cap itself is allowed.
    if (value > cap) return true;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value > cap;
}

// "HTTP/1.1 503 Service Unavailable" or "HTTP/2 200": starts a new response
// (an interim 100 or a followed redirect came before).
void start_response(Transfer& transfer, std::string_view line) {
  // Headers and status of the earlier response are dropped here, so they cannot mix with those of
  // the next one.
  Response& response = transfer.response;
  response.headers.clear();
  response.reason.clear();
  response.status = 0;
  transfer.headers_done = false;
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return;
  const std::string_view rest = line.substr(space + 1);
  // For "HTTP/2 200" the rest is just "200", so the reason stays empty and send fills in the
  // standard phrase. A code that is not three digits leaves the status at 0.
  const std::string_view code = rest.substr(0, 3);
  if (code.size() != 3 || !std::ranges::all_of(code, [](char c) { return c >= '0' && c <= '9'; })) {
    return;
  }
  response.status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
  if (rest.size() > 3) response.reason = std::string(text::trim(rest.substr(3), text::kBlanks));
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  auto& headers = transfer.response.headers;
  if (line.starts_with("HTTP/")) {
    start_response(transfer, line);
  } else if (line.empty()) {
    // An interim 1xx block, or a status line that could not be parsed (status 0), does not count
    // as an arrived response.
    transfer.headers_done = transfer.response.status >= 200;
  } else if ((line.front() == ' ' || line.front() == '\t') && !headers.empty()) {
    headers.back().value +=
        ' ' + std::string(text::trim(line, text::kBlanks));  // an obsolete folded line
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    headers.push_back({std::string(line.substr(0, colon)),
                       std::string(text::trim(line.substr(colon + 1), text::kBlanks))});
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // The length is checked at the first piece of body, when the headers are in, so an oversized
  // body is refused before anything is stored.
  if (!transfer.length_checked) {
    transfer.length_checked = true;
    transfer.over_cap = announces_more(transfer.response, transfer.cap);
    if (transfer.over_cap) return 0;
  }
  // Checked before the insert, so the stored body never exceeds the cap; a body of exactly that
  // size is accepted.
  if (transfer.body.size() + length > transfer.cap) {
    transfer.over_cap = true;
    return 0;  // anything but `length` makes libcurl abort the transfer
  }
  transfer.body.insert(transfer.body.end(), data, data + length);
  return length;
}

// Collects the first failing option so that setting them reads as a list.
class OptionSetter {
 public:
  explicit OptionSetter(CURL* easy) : easy_(easy) {}
  template <class T>
  void set(CURLoption option, T value) {
    // The value passes through a C variadic call without conversion, so callers must give the
    // exact type libcurl reads: long for numbers, hence 1L and the casts. After a first failure
    // the later options are skipped.
    if (result_ == CURLE_OK) result_ = curl_easy_setopt(easy_, option, value);
  }
  CURLcode result() const { return result_; }

 private:
  CURL* easy_;
  CURLcode result_ = CURLE_OK;
};

// Hands the client's roots to this connection's TLS context in place of the
// empty store libcurl made (it was told to load no bundle of its own).
CURLcode use_trust_store(CURL*, void* ssl_ctx, void* trust) {
  X509_STORE* store = static_cast<const TrustStore*>(trust)->get();
  // Failing here ends the TLS setup with an error when the roots could not be loaded.
  if (store == nullptr) return CURLE_SSL_CACERT_BADFILE;
  // The set1 call takes a reference of its own, so freeing the context leaves the TrustStore's
  // store alive.
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), store);
  return CURLE_OK;
}

bool has_body(Method method) { return method == Method::Post || method == Method::Patch; }

Error transfer_error(CURLcode code, const char* detail) {
  const ErrorKind kind =
      code == CURLE_OPERATION_TIMEDOUT ? ErrorKind::Timeout : ErrorKind::Transport;
  // The error buffer holds the more specific text but may stay empty for some failures; the
  // generic text for the code then stands in.
  return {kind, detail[0] != '\0' ? std::string(detail) : std::string(curl_easy_strerror(code))};
}

}  // namespace

std::optional<std::string_view> Response::header(std::string_view name) const {
  const auto it = std::ranges::find_if(
      headers, [&](const Header& h) { return equal_ignoring_case(h.name, name); });
  if (it == headers.end()) return std::nullopt;
  return it->value;
}

// trust_ reads options_, not the moved-from parameter, so options_ must stay declared before
// trust_ in the class. Copies of a Client share one TrustStore.
Client::Client(Options options)
    : options_(std::move(options)),
      trust_(std::make_shared<const TrustStore>(options_.ca_file, options_.extra_ca_file)) {}

Result<Client> Client::create(Options options) {
  if (const CURLcode code = global_init(); code != CURLE_OK) {
    return std::unexpected(setup_error(fmt::format("libcurl init: {}", curl_easy_strerror(code))));
  }
  if ((curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_SSL) == 0) {
    return std::unexpected(setup_error("libcurl was built without TLS"));
  }
  // TrustStore loads its files only when a connection first needs them, so an unreadable file is
  // reported here rather than by a later request. The contents are not parsed yet.
  for (const auto& file : {options.ca_file, options.extra_ca_file}) {
    if (file && !std::ifstream(*file).good()) {
      return std::unexpected(setup_error(fmt::format("CA file {} cannot be read", file->string())));
    }
  }
  return Client(std::move(options));
}

Result<Response> Client::send(const Request& request) const {
  if (!std::ranges::all_of(request.headers, is_well_formed)) {
    return std::unexpected(setup_error("a request header holds a line break or has no name"));
  }
  Easy easy(curl_easy_init());
  if (!easy) return std::unexpected(setup_error("libcurl could not make a handle"));

  HeaderList headers;
  const auto append = [&](const std::string& line) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    // For a list that is not empty, libcurl returns the same head again. Ownership must be
    // released before reset, which would otherwise free the list it was just given. When the
    // append fails, headers still owns the old list.
    if (grown != nullptr) {
      (void)headers.release();
      headers.reset(grown);
    }
    return grown != nullptr;
  };
  for (const Header& h : request.headers) {
    if (!append(h.name + ": " + h.value)) return std::unexpected(setup_error("out of memory"));
  }
  // libcurl would otherwise wait for "100 Continue" before sending a large body.
  if (has_body(request.method) && !append("Expect:")) {
    return std::unexpected(setup_error("out of memory"));
  }

  // Starts out zeroed because transfer_error takes an empty first character to mean that libcurl
  // wrote no detail.
  char detail[CURL_ERROR_SIZE] = {};
  Transfer transfer;
  transfer.cap = options_.max_body_bytes;
  OptionSetter option(easy.get());
  option.set(CURLOPT_ERRORBUFFER, detail);
  option.set(CURLOPT_URL, request.url.c_str());
  const char* protocols = options_.https_only ? "https" : "http,https";
  option.set(CURLOPT_PROTOCOLS_STR, protocols);
  option.set(CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  // With a limit of 0 or less nothing is followed, and a 3xx answer is returned like any other
  // response.
  option.set(CURLOPT_FOLLOWLOCATION, options_.max_redirects > 0 ? 1L : 0L);
  option.set(CURLOPT_MAXREDIRS, options_.max_redirects);
  option.set(CURLOPT_NOSIGNAL, 1L);
  option.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect_timeout.count()));
  option.set(CURLOPT_TIMEOUT_MS, static_cast<long>(options_.total_timeout.count()));
  option.set(CURLOPT_SSL_VERIFYPEER, 1L);
  option.set(CURLOPT_SSL_VERIFYHOST, 2L);
  option.set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  option.set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  option.set(CURLOPT_SSL_CTX_FUNCTION, use_trust_store);
  option.set(CURLOPT_SSL_CTX_DATA, static_cast<const void*>(trust_.get()));
  if (!options_.user_agent.empty()) option.set(CURLOPT_USERAGENT, options_.user_agent.c_str());
  if (headers) option.set(CURLOPT_HTTPHEADER, headers.get());
  option.set(CURLOPT_HEADERFUNCTION, on_header);
  option.set(CURLOPT_HEADERDATA, &transfer);
  option.set(CURLOPT_WRITEFUNCTION, on_body);
  option.set(CURLOPT_WRITEDATA, &transfer);
  if (request.method == Method::Delete) option.set(CURLOPT_CUSTOMREQUEST, "DELETE");
  if (has_body(request.method)) {
    option.set(CURLOPT_POST, 1L);
    // POST stays set for Patch so that libcurl sends the body; the custom request replaces only
    // the method word.
    if (request.method == Method::Patch) option.set(CURLOPT_CUSTOMREQUEST, "PATCH");
    // The explicit size lets a body contain NUL bytes, since libcurl would otherwise measure it
    // with strlen.
    option.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    // Never null: libcurl would read a null body from standard input.
    static constexpr char kEmpty[] = "";
    option.set(CURLOPT_POSTFIELDS,
               request.body.empty() ? kEmpty : reinterpret_cast<const char*>(request.body.data()));
  }
  if (option.result() != CURLE_OK) {
    return std::unexpected(
        setup_error(fmt::format("libcurl option: {}", curl_easy_strerror(option.result()))));
  }

  const CURLcode code = curl_easy_perform(easy.get());
  Response& response = transfer.response;
  // A redirect that may not be followed leaves no final response either.
  const bool redirect_refused =
      code == CURLE_TOO_MANY_REDIRECTS || code == CURLE_UNSUPPORTED_PROTOCOL;
  // A refused redirect is tested separately because the 3xx block has already set headers_done;
  // without the test that answer would be returned as the response.
  if (code != CURLE_OK && (!transfer.headers_done || redirect_refused)) {
    return std::unexpected(transfer_error(code, detail));
  }
  if (response.reason.empty()) response.reason = std::string(standard_reason(response.status));
  if (code == CURLE_OK) {
    // over_cap is consulted only after a failure: on_body's refusal reaches this point as a plain
    // write error, and the flag turns it into BodyTooLarge.
    response.body = std::move(transfer.body);
  } else if (transfer.over_cap) {
    response.body = std::unexpected(Error{
        ErrorKind::BodyTooLarge, fmt::format("response body exceeds {} bytes", transfer.cap)});
  } else {
    response.body = std::unexpected(transfer_error(code, detail));
  }
  // response is a reference into transfer, so without std::move the headers and the body would be
  // copied.
  return std::move(response);
}

}  // namespace kalvex::http
