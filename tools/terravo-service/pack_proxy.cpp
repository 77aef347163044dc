/*
 * Fetches packs from other hosts on behalf of a client. PackProxy::fetch checks the link, answers
 * the service's own packs from disk, and otherwise counts the request against the limits before it
 * starts a ProxyTransfer, which gets the link and address rules as callbacks. The counts live in a
 * ProxyUse shared with each transfer's ticket, and letting go of the ticket is what lowers them
 * again.
 */
#include "pack_proxy.h"

#include <algorithm>
#include <deque>
#include <map>

#include "pack_files.h"
#include "proxy_transfer.h"
#include "service_answers.h"
#include "target_address.h"

using Clock = std::chrono::steady_clock;

// How many transfers each client has going, and when it started its recent ones.
struct ProxyUse {
  struct Client {
    std::size_t at_once = 0;
    std::deque<Clock::time_point> started;  // within the last hour
  };
  std::map<std::string, Client> clients;
  std::size_t at_once = 0;

  // Needs the entry that ticket_for made. It stays while a start is still recorded, even with no
  // transfer going, because the hourly limit reads it.
  void ended(const std::string& client) {
    --at_once;
    auto it = clients.find(client);
    if (--it->second.at_once == 0 && it->second.started.empty()) clients.erase(it);
  }
};

namespace {

// The file-sharing host whose direct links the app downloads whatever their path.
constexpr std::string_view file_sharing_direct_host = "dl.dropboxusercontent.com";

// Gives the first match, decoded, or "" whether the name is absent or its value empty. For
// "redirects" in "url=a&redirects=2" the first item ends at 5, six characters are dropped, and
// "redirects=2" matches with '=' at index 9.
std::string query_value(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    std::size_t amp = std::min(query.find('&'), query.size());
    std::string_view item = query.substr(0, amp);
    if (item.starts_with(name) && item.size() > name.size() && item[name.size()] == '=')
      return percent_decode(item.substr(name.size() + 1));
    query.remove_prefix(std::min(amp + 1, query.size()));
  }
  return "";
}

// The client may ask for fewer redirects than the service follows (`&redirects=N`), never more.
unsigned redirect_cap(std::string_view query, unsigned most) {
  // A malformed value falls back to `most`. Three digits at most keep std::stoul from overflowing;
  // with `most` at 5, "0" gives 0 and "20" gives 5.
  std::string asked = query_value(query, "redirects");
  if (asked.empty() || asked.size() > 3 ||
      asked.find_first_not_of("0123456789") != std::string::npos)
    return most;
  return std::min(most, static_cast<unsigned>(std::stoul(asked)));
}

// A proxied answer is the service's own, same-origin to the page: it must not be anything a
// browser would run or show.
HttpAnswer proxied(HttpAnswer a) {
  // Error answers keep the type they came with.
  if (a.status < 300) a.set("Content-Type", "application/octet-stream");
  a.set("Cross-Origin-Resource-Policy", "same-origin");
  a.set("X-Content-Type-Options", "nosniff");
  a.set("Content-Security-Policy", "sandbox");
  a.set("Cache-Control", "no-store");
  return a;
}

std::unique_ptr<boost::asio::ssl::context> client_tls() {
  auto tls = std::make_unique<boost::asio::ssl::context>(boost::asio::ssl::context::tls_client);
  tls->set_default_verify_paths();
  tls->set_verify_mode(boost::asio::ssl::verify_peer);
  return tls;
}

// Counts one transfer of a client while it lasts.
std::shared_ptr<void> ticket_for(const std::shared_ptr<ProxyUse>& use, const std::string& client) {
  // A shared_ptr runs its deleter even for a null pointer, so ended() is called once, when the
  // last copy goes. The deleter holds `use` itself, which keeps the counts alive even if the proxy
  // is gone first.
  ++use->at_once;
  ProxyUse::Client& c = use->clients[client];
  ++c.at_once;
  c.started.push_back(Clock::now());
  return std::shared_ptr<void>(nullptr, [use, client](void*) { use->ended(client); });
}

}  // namespace

PackProxy::PackProxy(boost::asio::io_context& io, const ProxyLimits& limits,
                     std::vector<std::string> allow_hosts, const ServiceAnswers& answers,
                     const PackFiles& packs, std::vector<FaultOptions::LookupForHost> fake_lookups)
    : io_(io),
      limits_(limits),
      allow_hosts_(std::move(allow_hosts)),
      answers_(answers),
      packs_(packs),
      tls_(client_tls()),
      fake_lookups_(std::move(fake_lookups)),
      fake_lookups_done_(fake_lookups_.size(), 0),
      use_(std::make_shared<ProxyUse>()) {}

PackProxy::~PackProxy() = default;

// Returns "" for a link that may be fetched. The scheme must be written out, and the path must end
// in ".zip" or ".trvo" unless the host is the file-sharing one. It serves as the transfer's link
// rule too.
std::string PackProxy::why_not(std::string_view text) const {
  std::optional<Link> link = parse_link(text);
  if (!link || text.find("://") == std::string_view::npos) return "not an http or https link";
  if (!answers_.link_is_acceptable(text)) return "not a link this service accepts";
  if (!link->path.ends_with(".zip") && !link->path.ends_with(".trvo") &&
      link->host != file_sharing_direct_host)
    return "not a link to a pack";
  return "";
}

// The comparison is with the address as to_string() writes it, so a host name in allow_hosts does
// not open a non-public address.
bool PackProxy::may_connect(const boost::asio::ip::address& address) const {
  return is_public_address(address) ||
         std::ranges::find(allow_hosts_, address.to_string()) != allow_hosts_.end();
}

std::optional<std::vector<boost::asio::ip::address>> PackProxy::fake_lookup(
    const std::string& host) {
  for (std::size_t i = 0; i < fake_lookups_.size(); ++i) {
    if (fake_lookups_[i].host != host) continue;
    const auto& answers = fake_lookups_[i].answers;
    // With two lists the calls get 0, 1, 1 and so on. The subtraction needs at least one list,
    // which add_fake_lookup ensures.
    std::size_t turn = std::min(fake_lookups_done_[i]++, answers.size() - 1);
    std::vector<boost::asio::ip::address> addresses;
    for (const std::string& a : answers[turn])
      addresses.push_back(boost::asio::ip::make_address(a));
    return addresses;
  }
  return std::nullopt;
}

void PackProxy::fetch(const HttpRequest& req, const Reply& reply) {
  std::string link = query_value(req.query, "url");
  if (link.empty()) return reply(proxied(HttpAnswer::plain(400, "url= is missing\n")));
  if (std::string why = why_not(link); !why.empty())
    return reply(proxied(HttpAnswer::plain(403, why + "\n")));
  // Comes before the limits, so the service's own packs use up none of a client's transfers.
  if (std::optional<std::string> own = answers_.own_pack(*parse_link(link)))
    return reply(proxied(packs_.serve(req, *own)));

  // Creates the entry on first use. Starts are appended in time order, so the oldest is in front
  // and trimming can stop at the first recent one.
  ProxyUse::Client& client = use_->clients[req.client];
  while (!client.started.empty() && Clock::now() - client.started.front() > std::chrono::hours(1))
    client.started.pop_front();
  // Refused requests return before ticket_for, so they don't count towards the hour.
  if (use_->at_once >= limits_.at_once)
    return reply(
        proxied(HttpAnswer::plain(503, "too many transfers at once\n")).set("Retry-After", "10"));
  if (client.at_once >= limits_.per_client || client.started.size() >= limits_.per_client_per_hour)
    return reply(proxied(HttpAnswer::plain(429, "too many transfers from this address\n"))
                     .set("Retry-After", "60"));

  // The rules capture `this`, so the proxy must outlive the transfers that call them.
  auto transfer = std::make_shared<ProxyTransfer>(ProxyTransfer::Setup{
      .io = io_,
      .tls = *tls_,
      .limits = limits_,
      .link_rule = [this](std::string_view next) { return why_not(next); },
      .address_rule = [this](const std::string&,
                             const boost::asio::ip::address& a) { return may_connect(a); },
      .range = std::string(req.header("Range")),
      .if_range = std::string(req.header("If-Range")),
      .ticket = ticket_for(use_, req.client),
      .fake_lookup = fake_lookups_.empty()
                         ? ProxyTransfer::FakeLookup{}
                         : [this](const std::string& host) { return fake_lookup(host); },
      .max_redirects = redirect_cap(req.query, limits_.max_redirects)});
  // Copies `reply`, which is only a reference here, so the callback can run after fetch has
  // returned.
  transfer->start(link, [reply](HttpAnswer a) { reply(proxied(std::move(a))); });
}
