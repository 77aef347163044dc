#include "http_server.h"

#include <malloc.h>

#include <boost/asio/ip/address.hpp>

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

HttpServer::HttpServer(const ServerLimits& limits, const TrustedProxies& trusted,
                       std::size_t answers_at_once, RequestLog& log)
    : table_(limits),
      slots_(answers_at_once),
      context_{.limits = limits,
               .trusted = trusted,
               .table = table_,
               .slots = slots_,
               .route = {},
               .log = log} {
  table_.on_empty([this] { trim_later(); });
}

// A moment after the last connection has gone, the heap it grew goes back to the system: after
// a burst of clients the service returns to its idle size instead of keeping the burst's peak.
void HttpServer::trim_later() {
  if (trim_armed_ || context_.stopping) return;
  trim_armed_ = true;
  trim_.expires_after(std::chrono::milliseconds(500));
  trim_.async_wait([this](error_code ec) {
    trim_armed_ = false;
    if (!ec && table_.size() == 0) malloc_trim(0);
  });
}

std::string HttpServer::listen(const std::string& address, int port) {
  error_code ec;
  tcp::resolver resolver(io_);
  auto found = resolver.resolve(address, std::to_string(port),
                                tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec) return ec.message();
  tcp::endpoint at = found.begin()->endpoint();
  acceptor_.open(at.protocol(), ec);
  if (ec) return ec.message();
  // Address reuse lets a restart bind at once while old connections linger; unlike port sharing
  // it does not let a second service bind the same port.
  acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
  acceptor_.bind(at, ec);
  if (!ec) acceptor_.listen(1024, ec);
  if (!ec) acceptor_.non_blocking(true, ec);
  if (ec) return ec.message();
  return "";
}

void HttpServer::run() {
  signals_.async_wait([this](error_code ec, int) {
    if (!ec) stop();
  });
  accept();
  io_.run();
}

void HttpServer::accept() {
  // With every connection busy, new ones wait: one here, the rest in the kernel's listen queue.
  if (held_ && !admit(std::move(*held_))) return accept_later();
  if (!table_.could_admit()) return accept_later();
  acceptor_.async_accept([this](error_code ec, tcp::socket socket) {
    if (context_.stopping) return;
    if (ec == asio::error::operation_aborted) return;
    if (ec) return accept_later();  // out of descriptors, for one
    if (!admit(std::move(socket))) return accept_later();
    accept_waiting();
  });
}

// Takes every connection already waiting in the listen queue at once: in a burst of clients
// each gets its first byte sooner than if it waited for its own turn of the loop.
void HttpServer::accept_waiting() {
  while (table_.could_admit() && !context_.stopping) {
    error_code ec;
    tcp::socket socket = acceptor_.accept(ec);
    if (ec) break;
    if (!admit(std::move(socket))) return accept_later();
  }
  accept();
}

void HttpServer::accept_later() {
  retry_.expires_after(std::chrono::milliseconds(20));
  retry_.async_wait([this](error_code ec) {
    if (!ec && !context_.stopping) accept();
  });
}

bool HttpServer::admit(tcp::socket socket) {
  held_.reset();
  error_code ec;
  tcp::endpoint peer = socket.remote_endpoint(ec);
  if (ec) return true;
  asio::ip::address address = plain_address(peer.address());
  std::string client = address.to_string();
  // A front proxy carries many clients' requests over the same connections, one after another,
  // so only the total cap applies to it: at accept time nothing else names the client.
  bool per_client_cap = !context_.trusted.trusts(address);
  ConnectionTable::Room room = table_.make_room(client, per_client_cap);
  if (room == ConnectionTable::Room::service_full) {
    held_.emplace(std::move(socket));
    return false;
  }
  // A client that holds all its connections busy is turned away: the socket closes as it goes.
  if (room == ConnectionTable::Room::client_full) return true;
  auto connection = std::make_shared<Connection>(std::move(socket), address, context_);
  table_.add(connection.get(), client);
  connection->start();
  return true;
}

void HttpServer::stop() {
  context_.stopping = true;
  error_code ec;
  acceptor_.close(ec);
  retry_.cancel();
  trim_.cancel();
  held_.reset();
  table_.close_all();
  // Work still in flight elsewhere (a proxy's name lookup) is not waited for.
  io_.stop();
}
