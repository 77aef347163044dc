// The JSON reader for the documents that come from the network, in their two forms: the app-info
// file (a flat object whose "releaseID" is compared with the running version) and the shortcut
// list ("name_0", "url_0", "name_1", ...). What must hold:
// - a document within the limits that is one JSON object is read with every key, strings as they
//   are; anything else (malformed, not an object, too large, nested too deep) gives nothing;
// - the release comparison is consistent: a version equals itself, and swapping the two sides
//   turns the answer round;
// - a shortcut list that is refused leaves the list as it was; one that is read holds, in order,
//   the names up to the first missing or empty one (at most the most there may be), each with
//   its link, and nothing for a list of the single key "default".
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz_check.h"
#include "online/app_version_check.h"
#include "online/shortcut_list.h"
#include "platform/json_reader.h"

using nlohmann::json;

namespace {

// The deepest nesting of arrays and objects in a well-formed document, measured without building
// it; -1 when the text is not JSON.
class Depth : public nlohmann::json_sax<json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return --depth_ >= 0; }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return --depth_ >= 0; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
  int deepest = 0;

 private:
  bool enter() {
    deepest = std::max(deepest, ++depth_);
    return true;
  }
  int depth_ = 0;
};

int nesting(const std::string& text) {
  Depth d;
  return json::sax_parse(text, &d) ? d.deepest : -1;
}

void check_reader(const std::string& text, const JsonLimits& limits) {
  auto read = json_read_flat_object(text, limits);
  const int depth = text.size() <= limits.max_bytes ? nesting(text) : -1;
  if (depth < 0 || depth > limits.max_depth) {
    FUZZ_CHECK(!read);
    return;
  }
  json j = json::parse(text, nullptr, false);
  FUZZ_CHECK(!j.is_discarded());
  FUZZ_CHECK(read.has_value() == j.is_object());
  if (!read) return;
  FUZZ_CHECK(read->size() == j.size());
  for (const auto& [key, value] : j.items()) {
    FUZZ_CHECK(read->count(key) == 1);
    if (value.is_string()) FUZZ_CHECK(read->at(key) == value.get<std::string>());
    if (value.is_null()) FUZZ_CHECK(read->at(key).empty());
  }
}

void check_release(const std::map<std::string, std::string>& info) {
  auto it = info.find("releaseID");
  if (it == info.end()) return;
  const std::string& release = it->second;
  for (const std::string& running : {std::string("3.4.8"), std::string("3.10"), release}) {
    auto forward = compare_versions(release, running);
    auto backward = compare_versions(running, release);
    FUZZ_CHECK(forward.has_value() == backward.has_value());
    if (forward) FUZZ_CHECK(*forward == -*backward);
  }
  if (auto self = compare_versions(release, release)) FUZZ_CHECK(*self == 0);
}

void check_shortcuts(const std::string& text) {
  ShortcutList list;
  list.shortcut_name = {"kept"};
  list.shortcut_url = {"https://example.org/kept.trvo"};
  const ShortcutList before = list;
  auto keys = json_read_flat_object(text);
  const bool read = read_shortcut_list(text, list);
  FUZZ_CHECK(read == keys.has_value());
  if (!read) {
    FUZZ_CHECK(list.shortcut_name == before.shortcut_name);
    FUZZ_CHECK(list.shortcut_url == before.shortcut_url);
    return;
  }
  FUZZ_CHECK(list.shortcut_name.size() == list.shortcut_url.size());
  FUZZ_CHECK(list.shortcut_name.size() <= static_cast<std::size_t>(max_shortcuts));
  if (keys->size() == 1 && keys->count("default")) FUZZ_CHECK(list.shortcut_name.empty());
  for (std::size_t i = 0; i < list.shortcut_name.size(); ++i) {
    const std::string n = std::to_string(i);
    FUZZ_CHECK(!list.shortcut_name[i].empty());
    FUZZ_CHECK(keys->at("name_" + n) == list.shortcut_name[i]);
    auto url = keys->find("url_" + n);
    FUZZ_CHECK(list.shortcut_url[i] == (url == keys->end() ? std::string() : url->second));
  }
  const std::size_t next = list.shortcut_name.size();
  if (next < static_cast<std::size_t>(max_shortcuts) &&
      !(keys->size() == 1 && keys->count("default"))) {
    auto name = keys->find("name_" + std::to_string(next));
    FUZZ_CHECK(name == keys->end() || name->second.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  check_reader(text, JsonLimits{});
  // Small limits, so that the fuzzer's inputs reach them.
  check_reader(text, JsonLimits{.max_bytes = 512, .max_depth = 4});
  if (auto info = json_read_flat_object(text)) check_release(*info);
  check_shortcuts(text);
  return 0;
}
