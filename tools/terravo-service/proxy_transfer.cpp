/*
 * Runs one download as a chain of completion handlers: check the link, look the host up, connect,
 * shake hands for https, send the GET, read the head. A redirect drops the connection and enters
 * the chain again at open, so the link and address rules apply to every hop. Once a final head is
 * in, done_ gets it and the object becomes the body source, from which next pulls one piece at a
 * time. One timer guards the pending step by closing the socket, and cancelled_ makes late
 * handlers return at once.
 */
#include "proxy_transfer.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// The link's path and query as they go on the request line: bytes that may not stand there
// are percent-encoded, the fragment is left out.
std::string request_target(std::string_view link) {
  std::size_t scheme_end = link.find("://");
  std::string_view rest = scheme_end == std::string_view::npos ? link : link.substr(scheme_end + 3);
  std::size_t start = std::min(rest.find_first_of("/?#"), rest.size());
  rest = rest.substr(start);
  rest = rest.substr(0, std::min(rest.find('#'), rest.size()));
  // A link may go from the host straight to its query: host?x=1 has no slash, so the target
  // becomes /?x=1.
  std::string out = rest.starts_with('/') ? "" : "/";
  for (unsigned char c : rest) {
    if (c <= 0x20 || c >= 0x7f) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// An IPv6 literal is kept without brackets and needs them back before a port can follow: ::1 on
// port 8080 gives [::1]:8080. The scheme's default port is left off.
std::string host_field(const Link& link) {
  std::string host = link.host.find(':') == std::string::npos ? link.host : "[" + link.host + "]";
  bool default_port = link.port == (link.scheme == "https" ? 443 : 80);
  return default_port ? host : host + ":" + std::to_string(link.port);
}

// A redirect's Location made absolute against the link it came from.
std::string absolute_location(const Link& from, std::string_view location) {
  if (location.find("://") != std::string_view::npos) return std::string(location);
  std::string origin = from.scheme + "://" + host_field(from);
  if (location.starts_with("//")) return from.scheme + ":" + std::string(location);
  if (location.starts_with('/')) return origin + std::string(location);
  std::string folder = from.path.substr(0, from.path.rfind('/') + 1);
  return origin + folder + std::string(location);
}

bool is_redirect(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// The members take io from setup_, not from the parameter, which has been moved from by then; this
// relies on setup_ being declared first.
ProxyTransfer::ProxyTransfer(Setup setup)
    : setup_(std::move(setup)), resolver_(setup_.io), socket_(setup_.io), timer_(setup_.io) {}

// Replaces the deadline of the pending step. Expiry only cancels the lookup and closes the socket;
// the step's own handler then sees an error and answers. An old wait may already be queued with
// success when the timer is set again, so each wait carries its round: one from round 3 does
// nothing once round 4 has begun.
void ProxyTransfer::arm(std::chrono::seconds after) {
  unsigned round = ++timer_round_;
  timer_.expires_after(after);
  timer_.async_wait([self = shared_from_this(), round](error_code ec) {
    if (ec || round != self->timer_round_) return;
    error_code ignored;
    self->resolver_.cancel();
    self->socket_.close(ignored);
  });
}

void ProxyTransfer::start(std::string link, Reply done) {
  done_ = std::move(done);
  open(std::move(link));
}

void ProxyTransfer::refuse(int status, const std::string& why) {
  give_up(HttpAnswer::plain(status, why + "\n"));
}

// The client tells this refusal from a target's own 502 by its header, and gives its own words.
void ProxyTransfer::refuse_redirects() {
  give_up(HttpAnswer::plain(502, "too many redirects\n").set(too_many_redirects_header, "1"));
}

// Answers at most once. done_ is emptied before the call, so a callback that comes back into this
// object finds no reply left to send.
void ProxyTransfer::give_up(HttpAnswer answer) {
  error_code ignored;
  socket_.close(ignored);
  timer_.cancel();
  if (!done_) return;
  Reply done = std::move(done_);
  done_ = nullptr;
  done(std::move(answer));
}

void ProxyTransfer::open(std::string link) {
  if (std::string why = setup_.link_rule(link); !why.empty()) return refuse(403, why);
  link_ = std::move(link);
  // Relies on link_rule having turned away every link that parse_link cannot read.
  target_ = *parse_link(link_);
  // This one deadline covers the lookup, the connect and the TLS handshake together; send_request
  // sets the next. Each redirect starts it afresh.
  arm(setup_.limits.connect_timeout);
  look_up();
}

void ProxyTransfer::look_up() {
  if (setup_.fake_lookup) {
    if (auto addresses = setup_.fake_lookup(target_.host)) {
      std::vector<tcp::endpoint> endpoints;
      for (const auto& a : *addresses) endpoints.emplace_back(a, target_.port);
      // Posted rather than called, so that found runs after start has returned, as it does with
      // the real resolver.
      return asio::post(setup_.io, [self = shared_from_this(), endpoints] {
        if (!self->cancelled_) self->found(endpoints);
      });
    }
  }
  resolver_.async_resolve(
      target_.host, std::to_string(target_.port), tcp::resolver::numeric_service,
      [self = shared_from_this()](error_code ec, tcp::resolver::results_type results) {
        if (self->cancelled_) return;
        if (ec) return self->refuse(502, "cannot find " + self->target_.host);
        std::vector<tcp::endpoint> endpoints;
        for (const auto& entry : results) endpoints.push_back(entry.endpoint());
        self->found(endpoints);
      });
}

// Looked up once: the address checked is the address connected to.
void ProxyTransfer::found(const std::vector<tcp::endpoint>& endpoints) {
  // The first address that passes is the only one tried: if its connect fails, the answer is 502
  // and the next address is not used. An empty list ends in the 403 as well.
  for (const tcp::endpoint& at : endpoints)
    if (setup_.address_rule(target_.host, at.address())) return connect(at);
  refuse(403, target_.host + " is not on the public internet");
}

void ProxyTransfer::connect(const tcp::endpoint& at) {
  socket_.async_connect(at, [self = shared_from_this()](error_code ec) {
    if (self->cancelled_) return;
    if (ec) return self->refuse(502, "cannot connect to " + self->target_.host);
    if (self->target_.scheme == "https") return self->secure();
    self->send_request();
  });
}

void ProxyTransfer::secure() {
  tls_.emplace(socket_, setup_.tls);
  SSL_set_tlsext_host_name(tls_->native_handle(), target_.host.c_str());
  tls_->set_verify_mode(asio::ssl::verify_peer);
  tls_->set_verify_callback(asio::ssl::host_name_verification(target_.host));
  tls_->async_handshake(asio::ssl::stream_base::client, [self = shared_from_this()](error_code ec) {
    if (self->cancelled_) return;
    if (ec) return self->refuse(502, "no trusted TLS connection to " + self->target_.host);
    self->send_request();
  });
}

void ProxyTransfer::send_request() {
  // The string is shared with the write handler because the buffer must stay valid until the
  // asynchronous write ends. Identity encoding makes ranges and lengths count bytes of the pack
  // itself.
  auto request = std::make_shared<std::string>(
      "GET " + request_target(link_) + " HTTP/1.1\r\nHost: " + host_field(target_) +
      "\r\nUser-Agent: terravo-service/" TERRAVO_VERSION
      "\r\nAccept-Encoding: identity\r\nConnection: close\r\n");
  if (!setup_.range.empty()) *request += "Range: " + setup_.range + "\r\n";
  if (!setup_.if_range.empty()) *request += "If-Range: " + setup_.if_range + "\r\n";
  *request += "\r\n";
  arm(setup_.limits.answer_timeout);
  on_stream([&](auto& stream) {
    asio::async_write(stream, asio::buffer(*request),
                      [self = shared_from_this(), request](error_code ec, std::size_t) {
                        if (self->cancelled_) return;
                        if (ec) return self->refuse(502, "cannot send to " + self->target_.host);
                        self->read_head();
                      });
  });
}

void ProxyTransfer::read_head() {
  parser_.emplace();
  parser_->header_limit(16 * 1024);
  parser_->body_limit(setup_.limits.max_pack_bytes);
  on_stream([&](auto& stream) {
    http::async_read_header(
        stream, buffer_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
          if (self->cancelled_) return;
          // A Content-Length above the cap already fails here, before any of the body is passed
          // on.
          if (ec == http::error::body_limit)
            return self->refuse(502,
                                "the pack is larger than this service "
                                "passes on");
          if (ec) return self->refuse(504, "no answer from " + self->target_.host + " in time");
          self->head_arrived();
        });
  });
}

void ProxyTransfer::head_arrived() {
  const auto& head = parser_->get();
  unsigned status = head.result_int();
  if (is_redirect(status)) return follow(head[http::field::location]);
  if (status != 200 && status != 206 && status != 304 && status != 416)
    return refuse(status >= 400 && status < 600 ? static_cast<int>(status) : 502,
                  target_.host + " answered " + std::to_string(status));
  answer_head();
}

void ProxyTransfer::follow(std::string_view location) {
  if (location.empty()) return refuse(502, target_.host + " redirected nowhere");
  // With a cap of 5, five redirects are followed and the sixth is refused.
  if (++redirects_ > setup_.max_redirects) return refuse_redirects();
  // Built before the resets below, since location points into the parser's header and target_
  // still describes the old hop. tls_ then goes before the socket it refers to.
  std::string next = absolute_location(target_, location);
  tls_.reset();
  error_code ignored;
  socket_.close(ignored);
  socket_ = tcp::socket(setup_.io);
  buffer_.clear();
  parser_.reset();
  open(std::move(next));
}

void ProxyTransfer::answer_head() {
  const auto& head = parser_->get();
  HttpAnswer a;
  a.status = static_cast<int>(head.result_int());
  for (auto name : {http::field::content_range, http::field::etag, http::field::last_modified,
                    http::field::accept_ranges}) {
    if (head.count(name)) a.headers.set(name, head[name]);
  }
  // These two have no body to pass on, so no stream is attached and the length is fixed at 0.
  if (a.status == 304 || a.status == 416) {
    a.headers.set(http::field::content_length, "0");
  } else {
    a.stream = shared_from_this();
    if (auto length = parser_->content_length()) a.stream_length = *length;
  }
  Reply done = std::move(done_);
  done_ = nullptr;
  done(std::move(a));
}

// An empty piece with ok set marks the end, which is why read_piece reads again rather than hand
// on an empty piece in mid-body. A piece points into piece_ and is valid only until the next read
// overwrites it.
void ProxyTransfer::next(std::function<void(bool ok, std::string_view piece)> done) {
  if (cancelled_) return;
  if (parser_->is_done()) {
    timer_.cancel();
    return done(true, {});
  }
  read_piece(std::move(done));
}

void ProxyTransfer::read_piece(std::function<void(bool, std::string_view)> done) {
  auto& body = parser_->get().body();
  body.data = piece_.data();
  body.size = piece_.size();
  arm(setup_.limits.answer_timeout);
  on_stream([&](auto& stream) {
    http::async_read_some(
        stream, buffer_, *parser_,
        [self = shared_from_this(), done = std::move(done)](error_code ec, std::size_t) mutable {
          if (self->cancelled_) return;
          // need_buffer only says that piece_ is full; the rest of the body waits for the next
          // call.
          if (ec == http::error::need_buffer) ec = {};
          if (ec) return done(false, {});
          // The parser lowers body.size as it fills the buffer: 60000 left of 65536 means that
          // 5536 bytes arrived.
          std::size_t got = self->piece_.size() - self->parser_->get().body().size;
          if (got == 0 && !self->parser_->is_done()) return self->read_piece(std::move(done));
          // The client may ask again the moment it has the last piece: the transfer no longer
          // counts against its limits from here on.
          if (self->parser_->is_done()) self->setup_.ticket.reset();
          done(true, std::string_view(self->piece_.data(), got));
        });
  });
}

// Drops the reply and any pending callback without calling them. The aborted handlers still run
// later and keep the object alive until then; cancelled_ is what makes them return.
void ProxyTransfer::cancel() {
  cancelled_ = true;
  error_code ignored;
  resolver_.cancel();
  socket_.close(ignored);
  timer_.cancel();
  done_ = nullptr;
}
