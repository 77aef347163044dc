/*
 * Tracks open connections in a map, with a count per client and a list of the waiting ones. A
 * connection has to be added before it is marked waiting or busy, as both look it up with at().
 * Making room closes a waiting connection, which comes back through remove() to leave all three.
 */
#include "connection_table.h"

#include <vector>

#include "connection.h"

bool ConnectionTable::close_oldest_waiting(const std::string* of_client) {
  for (Connection* c : waiting_) {
    if (of_client && entries_.at(c).client != *of_client) continue;
    c->close_now();  // removes it from the table
    // The loop has to end here: the close erased the list element it stands on.
    return true;
  }
  return false;
}

ConnectionTable::Room ConnectionTable::make_room(const std::string& client, bool per_client_cap) {
  auto count = per_client_.find(client);
  // The close may erase the client's count, so the iterator is not used after this test.
  if (per_client_cap && count != per_client_.end() &&
      count->second >= limits_.max_connections_per_client && !close_oldest_waiting(&client))
    return Room::client_full;
  if (entries_.size() < limits_.max_connections || close_oldest_waiting(nullptr)) return Room::made;
  return Room::service_full;
}

void ConnectionTable::add(Connection* c, const std::string& client) {
  entries_.emplace(c, Entry{.client = client});
  ++per_client_[client];
}

void ConnectionTable::remove(Connection* c) {
  auto it = entries_.find(c);
  if (it == entries_.end()) return;
  if (it->second.waiting) waiting_.erase(it->second.in_waiting);
  auto count = per_client_.find(it->second.client);
  if (--count->second == 0) per_client_.erase(count);
  entries_.erase(it);
  if (entries_.empty() && on_empty_) on_empty_();
}

void ConnectionTable::waiting(Connection* c) {
  Entry& e = entries_.at(c);
  if (e.waiting) waiting_.erase(e.in_waiting);
  e.in_waiting = waiting_.insert(waiting_.end(), c);
  e.waiting = true;
}

void ConnectionTable::busy(Connection* c) {
  Entry& e = entries_.at(c);
  if (e.waiting) waiting_.erase(e.in_waiting);
  e.waiting = false;
}

void ConnectionTable::close_all() {
  // Closing erases from the map, so the loop that closes runs over a copy.
  std::vector<Connection*> all;
  for (auto& [c, e] : entries_) all.push_back(c);
  for (Connection* c : all) c->close_now();
}
