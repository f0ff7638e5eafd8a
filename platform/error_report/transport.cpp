/*
 * Sends one envelope with a blocking libcurl POST on a handle made for that call. A failed
 * exchange gives status 0 and an error text, while an HTTP answer, even a 500, gives its status
 * and an empty error, so callers must look at both.
 */
#include "platform/error_report/transport.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

namespace kalvex::error_report {
namespace {

constexpr long kConnectTimeoutMs = 5000;
// Covers the connect phase too: after a connect of 4000 ms, 11000 ms remain for the rest.
constexpr long kTotalTimeoutMs = 15000;

void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Claims every byte as handled, since a smaller count would fail the transfer; with no callback
// libcurl would print the answer to standard output.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// A nonzero result makes libcurl end the transfer with an error, so an abort comes back as status
// 0 with a text.
int stop_if_aborted(void* abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(abort)->load() ? 1 : 0;
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct HeadersDeleter {
  void operator()(curl_slist* h) const { curl_slist_free_all(h); }
};

}  // namespace

PostResult post_envelope(const std::string& url, const std::string& auth_header,
                         const std::string& body, const std::atomic<bool>& abort) {
  global_init_once();
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) return PostResult{0, "curl_easy_init failed"};
  const std::string header_lines[] = {"Content-Type: application/x-sentry-envelope",
                                      "X-Sentry-Auth: " + auth_header, "Expect:"};
  curl_slist* list = nullptr;
  for (const std::string& line : header_lines) {
    // A failed append returns null and leaves the old list alone, so the old head is kept until
    // success and freed by hand here.
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (next == nullptr) {
      curl_slist_free_all(list);
      return PostResult{0, "out of memory"};
    }
    list = next;
  }
  const std::unique_ptr<curl_slist, HeadersDeleter> headers(list);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  // libcurl keeps only this pointer, so the body must stay unchanged until curl_easy_perform
  // returns.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
  // The progress callback runs only while NOPROGRESS is 0; without this line the abort flag would
  // go unread.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, stop_if_aborted);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&abort));
  curl_easy_setopt(c, CURLOPT_USERAGENT, "kalvex-error-report/1.0");

  const CURLcode rc = curl_easy_perform(c);
  PostResult result;
  if (rc != CURLE_OK) {
    result.error = curl_easy_strerror(rc);
    return result;
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
  return result;
}

}  // namespace kalvex::error_report
