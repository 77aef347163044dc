#pragma once
#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

#include "options.h"

class Connection;

// Every open client connection, counted per client address and in total. A connection either
// waits for its client (idle between requests, or a request head still arriving) or is busy
// with a request. When a limit is reached, the connections that have waited longest make room:
// an idle or slow client cannot keep out one that has a request ready.
class ConnectionTable {
 public:
  explicit ConnectionTable(const ServerLimits& limits) : limits_(limits) {}
  ConnectionTable(const ConnectionTable&) = delete;
  ConnectionTable& operator=(const ConnectionTable&) = delete;

  enum class Room { made, client_full, service_full };
  // Makes room for one more connection from `client`, closing waiting connections as needed,
  // or says which limit leaves none.
  // Without `per_client_cap` only the total counts (a trusted front proxy).
  Room make_room(const std::string& client, bool per_client_cap = true);
  // True when another connection could be admitted, by closing a waiting one if need be.
  bool could_admit() const {
    return entries_.size() < limits_.max_connections || !waiting_.empty();
  }

  void add(Connection* c, const std::string& client);
  void remove(Connection* c);
  // The connection begins to wait for its client; it is then the last to be closed for room.
  void waiting(Connection* c);
  void busy(Connection* c);

  // Called when the last connection has gone.
  void on_empty(std::function<void()> f) { on_empty_ = std::move(f); }

  // Closes every connection (the service stops).
  void close_all();
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string client;
    bool waiting = false;
    std::list<Connection*>::iterator in_waiting;
  };
  bool close_oldest_waiting(const std::string* of_client);

  const ServerLimits& limits_;
  std::unordered_map<Connection*, Entry> entries_;
  std::unordered_map<std::string, std::size_t> per_client_;
  std::list<Connection*> waiting_;  // oldest first
  std::function<void()> on_empty_;
};
