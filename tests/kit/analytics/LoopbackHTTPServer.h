// A small HTTP/1.1 server on 127.0.0.1 for the analytics client's tests: an ephemeral port, one thread,
// one request per connection, each answered by the next scripted reply (or the default one) and then
// closed. Every request it reads is kept for the test to inspect.
//
// Bounded: it serves at most `maximumConnections` connections, every wait polls with a short time-out,
// a stalled reply holds its connection only until the server stops (or stallLimit passes), and the
// destructor stops and joins the thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quillmere::analytics_testing {

// The constructor binds and listens before it starts the thread, so a client may connect as soon
// as it returns. After that the test thread and the serving thread share the replies, the recorded
// requests and the stop flag, each touched only under mutex_; listener_ and port_ are set before
// the thread exists and then only read.
class LoopbackHTTPServer {
 public:
  // A 204 goes out without length or body, whatever body holds.
  struct Reply {
    int status{200};
    std::string body{"1\n"};
    bool stall{false};  // read the request, then never answer (until the server stops)
  };
  struct Request {
    std::string method;
    std::string target;  // path and query
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in order
    std::string body;
  };

  // Counts accepted connections, including those that never send a full request. After the last
  // one serve() returns.
  static constexpr int maximumConnections = 64;
  static constexpr std::chrono::seconds stallLimit{10};

  LoopbackHTTPServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("socket");
    int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname below reads back which one.
    address.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0)
      throw std::runtime_error("bind/listen");
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~LoopbackHTTPServer() {
    {
      // The flag is set under the mutex the stalled wait uses. Otherwise the notification could
      // fall between that wait's check and its sleep and be lost.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    released_.notify_all();
    // Joined before the close, because the thread still polls listener_ until it sees the flag.
    thread_.join();
    ::close(listener_);
  }

  LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
  LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void enqueue(Reply reply) {
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
  }
  void setDefaultReply(Reply reply) {
    std::lock_guard lock(mutex_);
    defaultReply_ = std::move(reply);
  }
  // Returns a copy, so a test can walk it while the thread appends.
  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // A port on loopback that nothing listens on (bound, then closed).
  static std::uint16_t closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
  }

 private:
  // Takes mutex_, which is not recursive, so never call it with the lock held. The wait in
  // handle() reads stopping_ directly for that reason.
  bool stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
  }

  void serve() {
    // Only an accepted connection counts; time-outs and failed accepts loop again without using up
    // the limit.
    for (int served = 0; served < maximumConnections && !stopping();) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      ++served;
      handle(connection);
      ::close(connection);
    }
  }

  // Reads until the header block and the announced body are in (bounded by size and time).
  bool readRequest(int connection, Request& request) {
    std::string data;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::size_t headerEnd = std::string::npos;
    std::size_t contentLength = 0;
    // Size is tested before each read, so data may pass 1 MiB by up to 4095 bytes.
    while (std::chrono::steady_clock::now() < deadline && data.size() < (1 << 20) && !stopping()) {
      // The 4 is the blank-line separator: a 50-byte head with Content-Length 10 is complete at 64
      // bytes.
      if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) break;
      pollfd p{connection, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      data.append(buffer, static_cast<std::size_t>(n));
      // Searches all the data so far, so a separator split across two reads is still found. The
      // head is parsed once.
      if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
        parseHead(data.substr(0, headerEnd), request);
        for (const auto& [name, value] : request.headers)
          if (name == "content-length") contentLength = std::stoul(value);
      }
    }
    // The loop also ends on its bounds, so completeness is checked again here.
    if (headerEnd == std::string::npos || data.size() < headerEnd + 4 + contentLength) return false;
    request.body = data.substr(headerEnd + 4, contentLength);
    return true;
  }

  // The head comes without its final separator, so the last line has no line break and ends at
  // head.size().
  static void parseHead(const std::string& head, Request& request) {
    std::size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    // First and last space: in "POST /e?x=1 HTTP/1.1" they are at 4 and 11, which leaves the 6
    // characters "/e?x=1".
    std::size_t a = first.find(' '), b = first.rfind(' ');
    request.method = first.substr(0, a);
    request.target = first.substr(a + 1, b - a - 1);
    std::size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (at < head.size()) {
      std::size_t end = head.find("\r\n", at);
      if (end == std::string::npos) end = head.size();
      std::string line = head.substr(at, end - at);
      std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // The cast to unsigned char is needed because tolower is undefined for negative values.
        for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::size_t v = line.find_first_not_of(' ', colon + 1);
        request.headers.emplace_back(name, v == std::string::npos ? "" : line.substr(v));
      }
      at = end + 2;
    }
  }

  void handle(int connection) {
    Request request;
    if (!readRequest(connection, request)) return;
    Reply reply;
    {
      std::lock_guard lock(mutex_);
      // Recorded before any answer is sent, so a client that has its response can already find its
      // request in requests().
      requests_.push_back(request);
      if (!replies_.empty()) {
        reply = replies_.front();
        replies_.pop_front();
      } else {
        reply = defaultReply_;
      }
    }
    if (reply.stall) {
      std::unique_lock lock(mutex_);
      // The wait releases mutex_, so tests can still enqueue and inspect while a reply stalls.
      released_.wait_for(lock, stallLimit, [this] { return stopping_; });
      return;
    }
    std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " Reply\r\n";
    if (reply.status != 204) response += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    if (reply.status != 204) response += reply.body;
    ::send(connection, response.data(), response.size(), MSG_NOSIGNAL);
  }

  int listener_{-1};
  std::uint16_t port_{0};
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::deque<Reply> replies_;
  Reply defaultReply_;
  std::vector<Request> requests_;
  bool stopping_{false};
  std::thread thread_;
};

}  // namespace quillmere::analytics_testing
