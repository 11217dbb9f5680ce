// A scripted HTTP peer on 127.0.0.1 for the online client's tests: it
// answers each request with the next answer scripted for its method and
// path, or holds every request unanswered until released.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Answers each request with the next scripted answer for its method and
// path (without the query), or holds every request unanswered until
// released. Records what it was asked.
class ScriptedPeer {
 public:
  struct Seen {
    std::string line;  // "POST /api/v1/runs"
    std::string authorization;
    std::string target;  // the path with its query: "/api/v1/boards/game?period=all"
    std::chrono::steady_clock::time_point at;  // when the request was read
  };

  explicit ScriptedPeer(bool hang) : hang_(hang) {
    // Port 0 lets the kernel pick a free loopback port, and getsockname reads it back for Url().
    // The serving thread starts last, after listener_ and port_ are set.
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t size = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
    listen(listener_, 16);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedPeer() {
    // Release comes first so that a held request is answered and Serve can return to accept.
    // Shutting the listener down then makes accept fail, and Serve returns before join.
    Release();
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Answers for one "METHOD /path" are given in the order they were scripted. A request whose
  // queue is empty or unscripted gets status 500 with {"error":"not scripted"}.
  void Script(const std::string& line, int status, const std::string& body,
              const std::string& extraHeader = "") {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[line].push_back({status, body, extraHeader});
  }
  std::vector<Seen> Requests() {
    // The serving thread appends to seen_ at the same time, so a copy is taken under the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  // Atomic because Serve's hold loop polls it from the other thread.
  void Release() { released_ = true; }
  bool Released() const { return released_; }

 private:
  struct Answer {
    int status;
    std::string body;
    std::string extraHeader;
  };

  void Serve() {
    for (;;) {
      // One request per connection: each reply says "Connection: close", and the socket is closed
      // after it is sent.
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) {
        return;
      }
      std::string data;
      char buffer[4096];
      std::size_t headEnd = std::string::npos;
      // Reads until the blank line after the headers. If the peer closes first, headEnd stays
      // npos, the whole data counts as the head, and the body loop is skipped.
      while (headEnd == std::string::npos) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
        headEnd = data.find("\r\n\r\n");
      }
      const std::string head = data.substr(0, headEnd);
      // Keeps the first two space-separated tokens. "GET /api/v1/boards/game?period=all HTTP/1.1"
      // gives target "/api/v1/boards/game?period=all" and line "GET /api/v1/boards/game".
      std::string line = head.substr(0, head.find(' ', head.find(' ') + 1));
      const std::string target = line.substr(line.find(' ') + 1);
      line = line.substr(0, line.find('?'));
      std::string authorization;
      const std::size_t auth = head.find("Authorization: ");
      if (auth != std::string::npos) {
        // 15 is the length of "Authorization: "; the header name must match case and spacing
        // exactly.
        authorization = head.substr(auth + 15, head.find("\r\n", auth) - auth - 15);
      }
      std::size_t length = 0;
      const std::size_t cl = head.find("Content-Length: ");
      if (cl != std::string::npos) {
        // 16 is the length of "Content-Length: "; stoul stops at the '\r' that ends the value.
        length = std::stoul(head.substr(cl + 16));
      }
      // The body is read to its full Content-Length only so that the whole request is consumed;
      // its bytes are not recorded.
      while (headEnd != std::string::npos && data.size() < headEnd + 4 + length) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
      }
      Answer answer{500, R"({"error":"not scripted"})", ""};
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // The request is recorded before any hold, so a test can see it while it is still
        // unanswered.
        seen_.push_back({line, authorization, target, std::chrono::steady_clock::now()});
        auto& queue = answers_[line];
        if (!queue.empty()) {
          answer = queue.front();
          queue.pop_front();
        }
      }
      // When hang_ is set, every request waits here after taking its scripted answer, until
      // Release().
      while (hang_ && !released_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // The reason phrase is always "X". extraHeader is inserted as given, so it must end with its
      // own "\r\n".
      const std::string reply = "HTTP/1.1 " + std::to_string(answer.status) +
                                " X\r\nContent-Type: application/json\r\nContent-Length: " +
                                std::to_string(answer.body.size()) + "\r\n" + answer.extraHeader +
                                "Connection: close\r\n\r\n" + answer.body;
      send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      close(fd);
    }
  }

  bool hang_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> released_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, std::deque<Answer>> answers_;
  std::vector<Seen> seen_;
};
