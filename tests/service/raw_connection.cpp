#include "raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

RawConnection::RawConnection(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) close(fd_);
}

bool RawConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool RawConnection::read_some(std::string& out, std::chrono::milliseconds timeout, bool& ended) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char buffer[16384];
  ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
  if (n <= 0) {
    ended = true;
    return false;
  }
  out.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::string RawConnection::read_until(std::string_view text, std::chrono::milliseconds timeout) {
  std::string out;
  bool ended = false;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // One look at least, even with no time to wait.
  do {
    auto left = std::max(std::chrono::milliseconds(0),
                         std::chrono::duration_cast<std::chrono::milliseconds>(
                             deadline - std::chrono::steady_clock::now()));
    if (!read_some(out, left, ended)) break;
  } while (out.find(text) == std::string::npos && !ended);
  return out;
}

std::string RawConnection::read_all(std::chrono::milliseconds timeout) {
  return read_until(std::string_view("\0never\0", 7), timeout);
}

bool RawConnection::closed_within(std::chrono::milliseconds timeout) {
  std::string ignored;
  bool ended = false;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ended) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (!read_some(ignored, left, ended) && !ended) return false;
    ignored.clear();
  }
  return true;
}

int status_of(std::string_view reply) {
  if (!reply.starts_with("HTTP/1.")) return 0;
  return std::atoi(std::string(reply.substr(9, 3)).c_str());
}
