#pragma once
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http_answer.h"
#include "options.h"
#include "service_answers.h"

// Marks the proxy's answer to a chain of redirects longer than the cap.
inline constexpr std::string_view too_many_redirects_header = "Terravo-Too-Many-Redirects";

// One download through the pack proxy: looks the target's name up once, checks every address it
// gets, connects to an accepted one directly (TLS for https, the name verified), sends a plain
// GET with the client's Range and If-Range, and follows redirects while they keep to the rules.
// It then hands on the answer's head and, as the body source of the answer, the body piece by
// piece, never more than the pack size cap.
class ProxyTransfer : public BodySource, public std::enable_shared_from_this<ProxyTransfer> {
 public:
  // Why a link (the first or a redirect's) may not be fetched; "" when it may.
  using LinkRule = std::function<std::string(std::string_view link)>;
  // Whether an address that `host` resolved to may be connected to.
  using AddressRule =
      std::function<bool(const std::string& host, const boost::asio::ip::address& address)>;

  // A test aid's answer to a lookup of `host` instead of the resolver's; empty to ask it.
  using FakeLookup =
      std::function<std::optional<std::vector<boost::asio::ip::address>>(const std::string& host)>;
  struct Setup {
    boost::asio::io_context& io;
    boost::asio::ssl::context& tls;
    const ProxyLimits& limits;
    LinkRule link_rule;
    AddressRule address_rule;
    std::string range, if_range;   // the client's, "" when it sent none
    std::shared_ptr<void> ticket;  // held for as long as the transfer lasts
    FakeLookup fake_lookup;
    unsigned max_redirects = 5;  // the limits' cap, or the lower one the client asked for
  };

  explicit ProxyTransfer(Setup setup);

  // Fetches `link`; `done` gets the answer's head (with this transfer as its body) or a refusal.
  void start(std::string link, Reply done);

  void next(std::function<void(bool ok, std::string_view piece)> done) override;
  void cancel() override;

 private:
  using Parser = boost::beast::http::response_parser<boost::beast::http::buffer_body>;
  template <class F>
  void on_stream(F&& f) {
    if (tls_) return f(*tls_);
    f(socket_);
  }

  void open(std::string link);
  void look_up();
  void found(const std::vector<boost::asio::ip::tcp::endpoint>& endpoints);
  void connect(const boost::asio::ip::tcp::endpoint& at);
  void secure();
  void send_request();
  void read_head();
  void head_arrived();
  void follow(std::string_view location);
  void answer_head();
  void refuse(int status, const std::string& why);
  void refuse_redirects();
  void give_up(HttpAnswer answer);
  void arm(std::chrono::seconds after);
  void read_piece(std::function<void(bool, std::string_view)> done);

  Setup setup_;
  boost::asio::ip::tcp::resolver resolver_;
  boost::asio::ip::tcp::socket socket_;
  std::optional<boost::asio::ssl::stream<boost::asio::ip::tcp::socket&>> tls_;
  boost::asio::steady_timer timer_;
  unsigned timer_round_ = 0;
  boost::beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  std::array<char, 64 * 1024> piece_{};
  std::string link_;
  Link target_;
  Reply done_;
  unsigned redirects_ = 0;
  bool cancelled_ = false;
};
