// The JSON reader on nlohmann-json. A first pass with the SAX interface measures the nesting and
// stops at the first level too deep, before the document parser builds anything.
#include "../json_reader.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Measures nesting only: values are ignored, and a callback that returns false makes the parser
// stop and report failure.
class DepthGuard : public nlohmann::json_sax<json> {
 public:
  explicit DepthGuard(int max_depth) : max_depth_(max_depth) {}

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  // Objects and arrays share one count. With a limit of 2, [[1]] passes, while a third opening
  // bracket makes the depth 3 and ends the pass.
  bool start_object(std::size_t) override { return ++depth_ <= max_depth_; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return --depth_ >= 0; }
  bool start_array(std::size_t) override { return ++depth_ <= max_depth_; }
  bool end_array() override { return --depth_ >= 0; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  int max_depth_;
  int depth_ = 0;
};

// Strings come back without quotes and null as an empty text; anything else becomes compact JSON,
// so [1, 2] gives "[1,2]".
std::string value_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "";
  return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::optional<std::map<std::string, std::string>> json_read_flat_object(const std::string& text,
                                                                        const JsonLimits& limits) {
  // The size is checked first, so that an oversized text is never parsed.
  if (text.size() > limits.max_bytes) return std::nullopt;
  DepthGuard guard(limits.max_depth);
  if (!json::sax_parse(text, &guard)) return std::nullopt;
  // With exceptions turned off, a failed parse yields a discarded value, which the next line
  // tests.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : j.items()) out[key] = value_text(value);
  return out;
}

std::string json_string(const std::string& text) {
  // The result includes the surrounding quotes. Invalid UTF-8 is replaced, where the default error
  // handler would throw.
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}
