// A print scheduler on the loopback that answers slowly: after a given number of prompt
// answers, each request gets its status line and then one byte every 0.2 s, never a whole
// answer, so that no wait of its client ever runs out. It stops by itself after its lifetime.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tabvert::testing {

class TricklingScheduler {
 public:
  using Clock = std::chrono::steady_clock;

  // The first requests get these answers in full and at once (whole HTTP responses); every
  // request after them trickles. An answer with "Connection: close" closes its connection.
  explicit TricklingScheduler(std::vector<std::string> prompt_answers = {},
                              std::chrono::seconds lifetime = std::chrono::seconds(60))
      : prompt_answers_(std::move(prompt_answers)), end_(Clock::now() + lifetime) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(listener_);
      listener_ = -1;
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TricklingScheduler() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  TricklingScheduler(const TricklingScheduler&) = delete;
  TricklingScheduler& operator=(const TricklingScheduler&) = delete;

  bool Listening() const { return listener_ >= 0; }
  // What a client is pointed at: "127.0.0.1:PORT".
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  int Connections() const { return accepted_; }
  // Requests received whole, the trickled ones included.
  int Requests() const { return requests_; }

 private:
  static constexpr auto kByteEvery = std::chrono::milliseconds(200);
  static constexpr std::string_view kStatusLine = "HTTP/1.1 200 OK\r\n";

  struct Connection {
    int fd = -1;
    std::string received;
    bool trickling = false;
    Clock::time_point next_byte{};
  };

  void Serve() {
    std::vector<Connection> connections;
    while (!stop_ && Clock::now() < end_) {
      std::vector<pollfd> ready{{listener_, POLLIN, 0}};
      for (const Connection& connection : connections) {
        ready.push_back({connection.fd, POLLIN, 0});
      }
      ::poll(ready.data(), ready.size(), 20);
      const std::size_t polled = connections.size();
      if ((ready[0].revents & POLLIN) != 0) {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd >= 0) {
          connections.emplace_back().fd = fd;
          ++accepted_;
        }
      }
      for (std::size_t i = 0; i < connections.size(); ++i) {
        Connection& connection = connections[i];
        bool open = true;
        if (i < polled && (ready[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
          char buffer[4096];
          const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, 0);
          if (got <= 0) {
            open = false;
          } else {
            connection.received.append(buffer, static_cast<std::size_t>(got));
          }
        }
        if (open && !connection.trickling) open = AnswerWholeRequests(connection);
        if (open && connection.trickling && Clock::now() >= connection.next_byte) {
          open = ::send(connection.fd, "x", 1, MSG_NOSIGNAL) == 1;
          connection.next_byte += kByteEvery;
        }
        if (!open) {
          ::close(connection.fd);
          connection.fd = -1;
        }
      }
      std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
    }
    for (const Connection& connection : connections) ::close(connection.fd);
  }

  // Answers each request that has arrived whole; the first one past the prompt answers starts
  // the trickle, a header line that never ends. False when the connection is to be closed.
  bool AnswerWholeRequests(Connection& connection) {
    std::size_t length = 0;
    while ((length = WholeRequestLength(connection.received)) > 0) {
      connection.received.erase(0, length);
      const auto request = static_cast<std::size_t>(requests_++);
      const std::string_view answer = request < prompt_answers_.size()
                                          ? std::string_view(prompt_answers_[request])
                                          : kStatusLine;
      if (::send(connection.fd, answer.data(), answer.size(), MSG_NOSIGNAL) !=
          static_cast<ssize_t>(answer.size())) {
        return false;
      }
      if (request >= prompt_answers_.size()) {
        connection.trickling = true;
        connection.next_byte = Clock::now() + kByteEvery;
        return true;
      }
      // An answer that says so ends its connection; the client has to open a new one.
      if (answer.find("Connection: close\r\n") != std::string_view::npos) return false;
    }
    return true;
  }

  // The length of the first request in the bytes when it has arrived whole, with a body of a
  // Content-Length or in chunks; else 0.
  static std::size_t WholeRequestLength(std::string_view bytes) {
    const std::size_t end_of_head = bytes.find("\r\n\r\n");
    if (end_of_head == std::string_view::npos) return 0;
    const std::string_view head = bytes.substr(0, end_of_head + 2);
    std::size_t at = end_of_head + 4;
    if (head.find("Transfer-Encoding: chunked\r\n") != std::string_view::npos) {
      for (;;) {
        const std::size_t line_end = bytes.find("\r\n", at);
        if (line_end == std::string_view::npos) return 0;
        const std::size_t size =
            std::strtoul(std::string(bytes.substr(at, line_end - at)).c_str(), nullptr, 16);
        at = line_end + 2 + size + 2;  // the chunk and the line end after it
        if (at > bytes.size()) return 0;
        if (size == 0) return at;
      }
    }
    std::size_t body = 0;
    if (const std::size_t field = head.find("Content-Length: "); field != std::string_view::npos) {
      body = std::strtoul(std::string(head.substr(field + 16, 20)).c_str(), nullptr, 10);
    }
    return at + body <= bytes.size() ? at + body : 0;
  }

  std::vector<std::string> prompt_answers_;
  Clock::time_point end_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace tabvert::testing
