/*
 * One background thread takes connections in turn: it reads a request, stores it under mutex_,
 * answers and closes. A test points its client at port(), calls wait_for and then looks at
 * requests(). The destructor wakes the thread through a pipe and joins it before closing the
 * descriptors.
 */
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kalvex::testing {

// A loopback HTTP server on a free port of 127.0.0.1 that records every
// request and answers 200 with an empty body. Stopped by its destructor.
class HttpSink {
 public:
  struct Request {
    std::string method, target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };

  HttpSink() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so bind picks a free one and getsockname reads it back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      throw std::runtime_error("loopback HTTP sink: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
    ::pipe2(stop_pipe_, O_CLOEXEC);
    // Started in the body, when the mutex and the other members declared after thread_ already
    // exist.
    thread_ = std::thread([this] { serve(); });
  }

  ~HttpSink() {
    (void)!::write(stop_pipe_[1], "x", 1);
    // The thread still polls the descriptors until it ends, so they are closed after the join. A
    // request being read is finished or times out first.
    thread_.join();
    ::close(listener_);
    ::close(stop_pipe_[0]);
    ::close(stop_pipe_[1]);
  }

  int port() const { return port_; }

  // Waits until at least `count` requests have arrived; false on timeout.
  bool wait_for(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The count is tested before sleeping too, so requests that came before the call are included.
    return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
  }

  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    // A copy, so the caller can read it without the lock while the thread records more.
    return requests_;
  }

 private:
  void serve() {
    for (;;) {
      pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      // Looked at before the listener, so a connection still waiting at shutdown is not accepted.
      if (fds[1].revents != 0) return;
      const int conn = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      Request request;
      if (read_request(conn, request)) {
        constexpr std::string_view kAnswer =
            "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        // Recorded before answering, so a client that has its answer finds
        // the request here.
        {
          std::lock_guard lock(mutex_);
          requests_.push_back(std::move(request));
          arrived_.notify_all();
        }
        (void)!::write(conn, kAnswer.data(), kAnswer.size());
      }
      ::close(conn);
    }
  }

  static bool read_request(int conn, Request& request) {
    std::string data;
    char chunk[4096];
    std::size_t header_end = std::string::npos;
    std::size_t body_length = 0;
    for (;;) {
      // The 4 is the blank line's "\r\n\r\n". With header_end 50 and a Content-Length of 10 the
      // request is whole at 64 bytes; without that header it ends with its head.
      if (header_end != std::string::npos && data.size() >= header_end + 4 + body_length) break;
      pollfd fd{conn, POLLIN, 0};
      // Five seconds for each wait for more bytes, not for the whole request. A timeout or an
      // early end leaves the request unrecorded and unanswered.
      if (::poll(&fd, 1, 5000) <= 0) return false;
      const ssize_t n = ::read(conn, chunk, sizeof chunk);
      if (n <= 0) return false;
      data.append(chunk, static_cast<std::size_t>(n));
      if (header_end == std::string::npos &&
          (header_end = data.find("\r\n\r\n")) != std::string::npos) {
        parse_head(data.substr(0, header_end), request);
        const auto length = request.headers.find("content-length");
        if (length != request.headers.end()) body_length = std::stoul(length->second);
      }
    }
    request.body = data.substr(header_end + 4, body_length);
    return true;
  }

  static void parse_head(const std::string& head, Request& request) {
    std::size_t line_end = head.find("\r\n");
    const std::string first = head.substr(0, line_end);
    // For "POST /a HTTP/1.1" sp1 is 4 and sp2 is 7, so the target is the 2 characters from 5,
    // "/a".
    const std::size_t sp1 = first.find(' '), sp2 = first.find(' ', sp1 + 1);
    request.method = first.substr(0, sp1);
    request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    while (line_end != std::string::npos) {
      const std::size_t start = line_end + 2;
      line_end = head.find("\r\n", start);
      // On the last line line_end is npos; the count is then huge and substr stops at the end of
      // the head.
      const std::string line = head.substr(start, line_end - start);
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
      const std::size_t value = line.find_first_not_of(' ', colon + 1);
      // A repeated header keeps its last value. Leading blanks are dropped, and a value of blanks
      // alone becomes empty.
      request.headers[name] = value == std::string::npos ? "" : line.substr(value);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Request> requests_;
};

}  // namespace kalvex::testing
