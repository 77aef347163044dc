#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// What the service answers besides files: read once from the JSON config file at start.
struct ServiceConfig {
  std::vector<std::string> allow_hosts;  // lower case
  // Short name and link, in the file's order.
  std::vector<std::pair<std::string, std::string>> shortcuts;
  // The app-info file's keys and values, in the file's order; empty when not configured.
  std::vector<std::pair<std::string, std::string>> app_info;
  // The "limits" object's keys and numbers, checked when they are applied.
  std::vector<std::pair<std::string, std::uint64_t>> limits;
  // "proxy": "off" or "allow_hosts"; empty when not configured.
  std::string proxy;
  // Front proxies whose X-Forwarded-For names the client, as written in the file.
  std::vector<std::string> trusted_proxies;
};

// The app reads no more shortcuts than this; a longer list would be cut off silently.
inline constexpr std::size_t max_shortcuts = 5000;

// Reads `file` into `out`; on failure returns false and says why in `error`.
bool load_config(const std::filesystem::path& file, ServiceConfig& out, std::string& error);
