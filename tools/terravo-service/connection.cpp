#include "connection.h"

#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <cstring>

#include "answer_slots.h"
#include "connection_table.h"
#include "request_log.h"

namespace asio = boost::asio;
namespace http = boost::beast::http;
using boost::system::error_code;

namespace {

// The most a file body hands the kernel at one turn of the loop, so that fast clients cannot
// hold the loop while others wait for their first byte.
constexpr std::size_t file_piece = 2 * 1024 * 1024;
// After an answer that closes the connection, what the client still sends is read and dropped
// for a moment, so that the answer is not lost to a reset.
constexpr std::size_t linger_bytes = 1024 * 1024;
constexpr auto linger_time = std::chrono::seconds(1);

// A control byte other than a tab, or a CR not ending its line.
bool needs_escape(std::string_view head, std::size_t i) {
  auto c = static_cast<unsigned char>(head[i]);
  if (c == '\r') return i + 1 >= head.size() || head[i + 1] != '\n';
  return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7f;
}

// Control bytes in a request head are written as %pan_x before it is parsed: a target with them
// names no file and is answered and logged like any other, a header value with them is kept as
// text, and a bare CR cannot split a line the way another server might read it.
std::string escaped_head(std::string_view head) {
  std::string out;
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (needs_escape(head, i)) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(head[i]));
      out += hex;
    } else {
      out += head[i];
    }
  }
  return out;
}

std::string status_line(int status) {
  std::string_view reason = http::obsolete_reason(static_cast<http::status>(status));
  return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
}

std::string header_text(const HttpAnswer& a) {
  std::string out = status_line(a.status);
  for (const auto& field : a.headers) {
    out.append(field.name_string());
    out += ": ";
    out.append(field.value());
    out += "\r\n";
  }
  out += "\r\n";
  return out;
}

std::string hex(std::size_t n) {
  char text[20];
  std::snprintf(text, sizeof text, "%zx", n);
  return text;
}

std::array<char, 16 * 1024>& discard_buffer() {
  static std::array<char, 16 * 1024> buffer;
  return buffer;
}

}  // namespace

Connection::Connection(asio::ip::tcp::socket socket, asio::ip::address peer,
                       ConnectionContext& context)
    : socket_(std::move(socket)),
      peer_(peer),
      peer_text_(address_text(peer)),
      context_(context),
      deadline_(socket_.get_executor()),
      pace_(socket_.get_executor()),
      scan_(context.limits) {}

void Connection::start() {
  error_code ec;
  socket_.non_blocking(true, ec);
  socket_.set_option(asio::ip::tcp::no_delay(true), ec);
  context_.table.waiting(this);
  arm_deadline(context_.limits.head_timeout);
  read_head();
}

void Connection::arm_deadline(Clock::duration after) {
  unsigned round = ++deadline_round_;
  deadline_.expires_after(after);
  deadline_.async_wait([self = shared_from_this(), round](error_code ec) {
    if (!ec && round == self->deadline_round_) self->close_now();
  });
}

// Between requests the connection only watches for the next byte; the head deadline starts
// with it.
void Connection::await_request() {
  if (buffer_.size() == 0) buffer_.shrink_to_fit();
  arm_deadline(context_.limits.idle_timeout);
  socket_.async_wait(asio::socket_base::wait_read, [self = shared_from_this()](error_code ec) {
    if (ec || self->closed_) return self->close_now();
    self->arm_deadline(self->context_.limits.head_timeout);
    self->read_head();
  });
}

void Connection::read_head() {
  std::size_t room = context_.limits.max_head_bytes + 4096 - buffer_.size();
  // A request usually arrives with its connection: taken at once, it is answered without
  // waiting behind the other connections' turns.
  error_code read_error;
  std::size_t got =
      socket_.read_some(buffer_.prepare(std::min<std::size_t>(4096, room)), read_error);
  if (!read_error && got > 0) {
    buffer_.commit(got);
    return scan_head();
  }
  if (read_error && read_error != asio::error::would_block) return close_now();
  socket_.async_read_some(buffer_.prepare(std::min<std::size_t>(4096, room)),
                          [self = shared_from_this()](error_code ec, std::size_t n) {
                            if (ec || self->closed_) return self->close_now();
                            self->buffer_.commit(n);
                            self->scan_head();
                          });
}

void Connection::scan_head() {
  auto data = [this] {
    return std::string_view(static_cast<const char*>(buffer_.data().data()), buffer_.size());
  };
  if (scan_.fresh()) {
    std::size_t blank = std::min(data().find_first_not_of("\r\n"), buffer_.size());
    buffer_.consume(blank);
  }
  using Verdict = RequestHeadScan::Verdict;
  switch (scan_.scan(data())) {
    case Verdict::incomplete: return read_head();
    case Verdict::complete: return parse_head();
    case Verdict::target_too_long: return refuse(414, "Request target too long");
    case Verdict::line_too_long: return refuse(400, "Header line too long");
    case Verdict::too_many_lines: return refuse(431, "Too many header lines");
    case Verdict::head_too_large: return refuse(431, "Request head too large");
  }
}

void Connection::escape_control_bytes() {
  std::string_view data(static_cast<const char*>(buffer_.data().data()), buffer_.size());
  std::string_view head = data.substr(0, scan_.head_size());
  bool clean = true;
  for (std::size_t i = 0; i < head.size() && clean; ++i) clean = !needs_escape(head, i);
  if (clean) return;
  std::string rebuilt = escaped_head(head) + std::string(data.substr(head.size()));
  buffer_.consume(buffer_.size());
  auto space = buffer_.prepare(rebuilt.size());
  std::memcpy(space.data(), rebuilt.data(), rebuilt.size());
  buffer_.commit(rebuilt.size());
}

void Connection::parse_head() {
  escape_control_bytes();
  parser_.emplace();
  parser_->eager(false);
  parser_->header_limit(static_cast<std::uint32_t>(buffer_.size()));
  parser_->body_limit(context_.limits.max_body_bytes);
  error_code ec;
  std::size_t used = parser_->put(buffer_.data(), ec);
  if (ec == http::error::body_limit) return refuse(413, "Request body too large");
  if (ec || !parser_->is_header_done()) return refuse(400, "Malformed request");
  buffer_.consume(used);

  request_ = HttpRequest{.message = {},
                         .client = context_.trusted.client_of(peer_, parser_->get()),
                         .arrived = Clock::now()};
  request_.message.base() = parser_->get().base();
  split_target(request_.target(), request_.path, request_.query);
  have_request_ = true;
  context_.table.busy(this);
  if (std::optional<int> status = refusal_of_head()) return refuse(*status, "Malformed request");
  if (parser_->is_done()) return take_turn();
  if (boost::beast::iequals(request_.header("Expect"), "100-continue"))
    return write_text("HTTP/1.1 100 Continue\r\n\r\n", [this] { read_body(); });
  read_body();
}

// What the parser lets through but a server facing the internet must not: framing that two
// servers could read differently.
std::optional<int> Connection::refusal_of_head() const {
  const auto& m = parser_->get();
  if (m.count(http::field::content_length) > 1 ||
      m[http::field::content_length].find(',') != std::string_view::npos)
    return 400;
  if (m.count(http::field::transfer_encoding) > 0 &&
      (m.count(http::field::transfer_encoding) > 1 ||
       !boost::beast::iequals(m[http::field::transfer_encoding], "chunked")))
    return 400;
  if (m.version() == 11 && m.count(http::field::host) != 1) return 400;
  return std::nullopt;
}

void Connection::read_body() {
  arm_deadline(context_.limits.head_timeout);
  http::async_read(
      socket_, buffer_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
        if (self->closed_) return;
        if (ec == http::error::body_limit) return self->refuse(413, "Request body too large");
        if (ec && ec.category() == http::make_error_code(http::error::bad_method).category())
          return self->refuse(400, "Malformed request");
        if (ec) return self->close_now();
        self->take_turn();
      });
}

void Connection::take_turn() {
  request_.message = parser_->release();
  parser_.reset();
  context_.slots.take([weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self || self->closed_) return false;
    self->holds_slot_ = true;
    self->route();
    return true;
  });
}

void Connection::route() {
  answering_ = true;
  // Until the answer starts, the route's own time limits apply (the proxy waits for its target).
  ++deadline_round_;
  deadline_.cancel();
  context_.route(request_, [self = shared_from_this()](HttpAnswer a) { self->send(std::move(a)); });
}

void Connection::refuse(int status, std::string_view why) {
  refused_ = true;
  answering_ = true;
  send(HttpAnswer::plain(status, std::string(why) + "\n"));
}

void Connection::send(HttpAnswer a) {
  if (closed_) return;
  answer_ = std::move(a);
  int status = answer_.status;
  bool no_body = (have_request_ && request_.is_head()) || status == 304 || status == 204;
  bool chunked = answer_.stream && !answer_.stream_length;
  std::uint64_t length = answer_.file     ? answer_.file->length
                         : answer_.stream ? answer_.stream_length.value_or(0)
                                          : answer_.text.size();
  if (answer_.headers.count(http::field::content_length) == 0 && status != 204 && status != 304 &&
      !chunked)
    answer_.headers.set(http::field::content_length, std::to_string(length));
  if (chunked && !no_body) answer_.headers.set(http::field::transfer_encoding, "chunked");
  keep_alive_ = !refused_ && !context_.stopping && request_.message.keep_alive() &&
                ++requests_ < context_.limits.max_requests_per_connection;
  if (!keep_alive_) answer_.headers.set(http::field::connection, "close");

  sends_body_ = !no_body;
  body_length_ = no_body ? 0 : length;
  sent_ = 0;
  std::string out = header_text(answer_);
  bool text_body = !answer_.file && !answer_.stream;
  if (text_body && sends_body_) {
    out += answer_.text;
    sent_ = answer_.text.size();
  }
  body_began_ = Clock::now();
  // The head of a file answer goes out at once when the socket takes it; the body's first piece
  // waits for its turn, so that in a burst of clients every head goes out before any body.
  if (answer_.file && sends_body_) {
    ssize_t n = ::send(socket_.native_handle(), out.data(), out.size(), MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(out.size())) return send_file_later();
    if (n > 0) out.erase(0, static_cast<std::size_t>(n));
  }
  write_text(std::move(out), [this] {
    if (answer_.file && sends_body_) return send_file();
    if (answer_.stream && sends_body_) return send_stream();
    finish_answer();
  });
}

void Connection::write_text(std::string text, std::function<void()> then) {
  arm_deadline(context_.limits.send_timeout);
  auto out = std::make_shared<std::string>(std::move(text));
  asio::async_write(
      socket_, asio::buffer(*out),
      [self = shared_from_this(), out, then = std::move(then)](error_code ec, std::size_t) {
        if (self->closed_) return;
        if (ec) return self->close_now();
        then();
      });
}

void Connection::send_file() {
  FileBody& f = *answer_.file;
  while (!closed_) {
    std::uint64_t left = body_length_ - sent_;
    if (f.fault.drop_after_bytes) {
      if (sent_ >= *f.fault.drop_after_bytes) return close_now();
      left = std::min(left, *f.fault.drop_after_bytes - sent_);
    }
    if (left == 0) return finish_answer();
    std::size_t piece = std::min<std::uint64_t>(left, file_piece);
    if (f.fault.bytes_per_second > 0) {
      // Throttled bodies keep to the byte rate measured from the start of the body.
      piece =
          std::min<std::uint64_t>(piece, std::max<std::uint64_t>(1, f.fault.bytes_per_second / 20));
      auto due = body_began_ +
                 std::chrono::nanoseconds(sent_ * 1'000'000'000ull / f.fault.bytes_per_second);
      if (Clock::now() < due) {
        pace_.expires_at(due);
        pace_.async_wait([self = shared_from_this()](error_code ec) {
          if (!ec && !self->closed_) self->send_file();
        });
        return;
      }
    }
    auto offset = static_cast<off_t>(f.offset + sent_);
    ssize_t n = ::sendfile(socket_.native_handle(), f.file->get(), &offset, piece);
    if (n > 0) {
      sent_ += static_cast<std::uint64_t>(n);
      if (sent_ == body_length_) continue;
      // A socket that took less is full: it is written again once it has room for a good part
      // of its buffer, not piece by small piece. One that took it all waits for its next turn
      // behind the other connections' work.
      if (static_cast<std::size_t>(n) < piece) return send_file_after_wait();
      return send_file_later();
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return send_file_after_wait();
    // A file that shrank under us cannot give what the headers promised.
    return close_now();
  }
}

void Connection::send_file_later() {
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    if (!self->closed_) self->send_file();
  });
}

void Connection::send_file_after_wait() {
  arm_deadline(context_.limits.send_timeout);
  socket_.async_wait(asio::socket_base::wait_write, [self = shared_from_this()](error_code ec) {
    if (self->closed_) return;
    if (ec) return self->close_now();
    self->send_file();
  });
}

void Connection::send_stream() {
  arm_deadline(context_.limits.send_timeout);
  answer_.stream->next([self = shared_from_this()](bool ok, std::string_view piece) {
    if (self->closed_) return;
    if (!ok) return self->close_now();
    bool chunked = !self->answer_.stream_length;
    if (piece.empty()) {
      if (chunked) return self->write_text("0\r\n\r\n", [self] { self->finish_answer(); });
      if (self->sent_ < self->body_length_) return self->close_now();
      return self->finish_answer();
    }
    if (!chunked) piece = piece.substr(0, self->body_length_ - self->sent_);
    self->sent_ += piece.size();
    std::string out =
        chunked ? hex(piece.size()) + "\r\n" + std::string(piece) + "\r\n" : std::string(piece);
    self->write_text(std::move(out), [self] { self->send_stream(); });
  });
}

void Connection::log_answer(bool ended) {
  bool streamed = answer_.file || answer_.stream;
  bool cut = !ended && streamed && sends_body_;
  std::optional<Clock::duration> took;
  if (have_request_ && !refused_) took = Clock::now() - request_.arrived;
  std::string_view none;
  context_.log.write({.client = have_request_ ? std::string_view(request_.client) : peer_text_,
                      .method = have_request_ ? request_.method() : none,
                      .target = have_request_ ? request_.target() : none,
                      .user_agent = have_request_ ? request_.header("User-Agent") : none,
                      .status = answer_.status,
                      .bytes = sent_,
                      .cut = cut,
                      .took = took});
}

void Connection::finish_answer() {
  answering_ = false;
  log_answer(true);
  if (holds_slot_) {
    holds_slot_ = false;
    context_.slots.give_back();
  }
  if (!keep_alive_) return close_gracefully();
  answer_ = HttpAnswer{};
  request_ = HttpRequest{};
  have_request_ = false;
  scan_.reset();
  context_.table.waiting(this);
  if (buffer_.size() == 0) return await_request();
  arm_deadline(context_.limits.head_timeout);
  scan_head();
}

void Connection::close_gracefully() {
  error_code ec;
  socket_.shutdown(asio::socket_base::shutdown_send, ec);
  context_.table.waiting(this);
  arm_deadline(linger_time);
  linger();
}

void Connection::linger() {
  socket_.async_read_some(asio::buffer(discard_buffer()),
                          [self = shared_from_this()](error_code ec, std::size_t n) {
                            self->lingered_ += n;
                            if (ec || self->closed_ || self->lingered_ > linger_bytes)
                              return self->close_now();
                            self->linger();
                          });
}

void Connection::close_now() {
  if (closed_) return;
  closed_ = true;
  if (answering_) {
    answering_ = false;
    log_answer(false);
  }
  if (holds_slot_) {
    holds_slot_ = false;
    context_.slots.give_back();
  }
  if (answer_.stream) answer_.stream->cancel();
  context_.table.remove(this);
  error_code ec;
  socket_.close(ec);
  deadline_.cancel();
  pace_.cancel();
}
