#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>

// JSON documents that come from the network (the shortcut list, the app-info file), read within
// limits so that an answer of any size or shape cannot exhaust memory.
struct JsonLimits {
  std::size_t max_bytes = 4u << 20;
  int max_depth = 32;  // arrays and objects inside each other, the outermost counted
};

// Reads text that is one JSON object into its keys and their values as texts: strings as they
// are, numbers in JSON form ("3", "0.5", "-1e+20"), true and false as "true" and "false", null as
// "", and arrays or objects as their compact JSON text. Of repeated keys the last counts. Returns
// nothing for text that is not a JSON object, is malformed, or passes a limit.
std::optional<std::map<std::string, std::string>> json_read_flat_object(
    const std::string& text, const JsonLimits& limits = {});

// A text as a JSON string literal, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string json_string(const std::string& text);
