#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <optional>
#include <string>

#include "answer_slots.h"
#include "connection.h"
#include "connection_table.h"

// The service's HTTP server: one event loop on one thread, one listening socket, and the
// connections it admits under the limits. Runs until SIGTERM or SIGINT.
class HttpServer {
 public:
  HttpServer(const ServerLimits& limits, const TrustedProxies& trusted, std::size_t answers_at_once,
             RequestLog& log);
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  boost::asio::io_context& io() { return io_; }
  // Binds and listens; on failure returns why ("address already in use").
  std::string listen(const std::string& address, int port);
  int port() const { return acceptor_.local_endpoint().port(); }
  void set_route(std::function<void(const HttpRequest&, Reply)> route) {
    context_.route = std::move(route);
  }
  // Serves until a stop signal; then closes every connection, cutting answers in progress.
  void run();

 private:
  void accept();
  void accept_waiting();
  // False when the service is full: the socket is then held until there is room.
  bool admit(boost::asio::ip::tcp::socket socket);
  void accept_later();
  void stop();
  void trim_later();

  boost::asio::io_context io_{1};
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  boost::asio::signal_set signals_{io_, SIGTERM, SIGINT};
  boost::asio::steady_timer retry_{io_};
  std::optional<boost::asio::ip::tcp::socket> held_;
  boost::asio::steady_timer trim_{io_};
  bool trim_armed_ = false;
  ConnectionTable table_;
  AnswerSlots slots_;
  ConnectionContext context_;
};
