#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "http_answer.h"
#include "http_request.h"
#include "request_head_scan.h"
#include "trusted_proxies.h"

class AnswerSlots;
class ConnectionTable;
class RequestLog;

// What every connection shares: the limits, the table of connections, the answer slots, the
// routes and the log. All of it lives on the service's one event loop thread.
struct ConnectionContext {
  const ServerLimits& limits;
  const TrustedProxies& trusted;
  ConnectionTable& table;
  AnswerSlots& slots;
  std::function<void(const HttpRequest&, Reply)> route;
  RequestLog& log;
  bool stopping = false;
};

// One client connection, from accept to close: reads each request head under the head
// deadline and the line limits, the body under the body limit, answers the requests one after
// another in the order they came (pipelined ones too), and keeps the connection for the next
// request until the idle deadline.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(boost::asio::ip::tcp::socket socket, boost::asio::ip::address peer,
             ConnectionContext& context);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void start();
  // Closes the connection at once; an answer in progress is logged as cut.
  void close_now();

 private:
  using Clock = std::chrono::steady_clock;
  using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

  void await_request();
  void read_head();
  void scan_head();
  void parse_head();
  std::optional<int> refusal_of_head() const;
  void read_body();
  void take_turn();
  void route();

  void send(HttpAnswer answer);
  void send_file();
  void send_file_later();
  void send_file_after_wait();
  void send_stream();
  void write_text(std::string text, std::function<void()> then);
  void finish_answer();
  void refuse(int status, std::string_view why);
  void log_answer(bool cut);
  void close_gracefully();
  void linger();

  void arm_deadline(Clock::duration after);
  void escape_control_bytes();

  boost::asio::ip::tcp::socket socket_;
  boost::asio::ip::address peer_;
  std::string peer_text_;
  ConnectionContext& context_;
  boost::asio::steady_timer deadline_;
  boost::asio::steady_timer pace_;
  unsigned deadline_round_ = 0;
  boost::beast::flat_buffer buffer_;
  RequestHeadScan scan_;
  std::optional<Parser> parser_;
  HttpRequest request_;
  bool have_request_ = false;  // request_ holds a parsed head to log against

  HttpAnswer answer_;
  bool answering_ = false, holds_slot_ = false, keep_alive_ = true, closed_ = false;
  bool sends_body_ = false, refused_ = false;
  std::uint64_t body_length_ = 0, sent_ = 0;
  Clock::time_point body_began_;
  unsigned requests_ = 0;
  std::size_t lingered_ = 0;
};
