// The INI key-file service. SimpleIni reads the file; the entries are then held in their file
// order, so that writing one key and writing the file back costs no more than joining the lines.
// Numbers are written in their shortest decimal form, texts quoted, and closing writes the whole
// file back atomically (new file, sync, rename).
// Texts are UTF-8 throughout; no wide-character conversion is needed.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../files.h"
#include "../key_file.h"
#include "../real_chars.h"
#include "../table.h"

namespace {

class OrderedKeyFile : public KeyFile {
 public:
  explicit OrderedKeyFile(std::string path) : path_(std::move(path)) {}

  bool load(bool* loaded) {
    std::string text;
    bool ok = files::read_text(path_, text) && parse(text);
    if (loaded) *loaded = ok;
    return ok;
  }

  bool parse(const std::string& text) {
    // Names are told apart by case, as the entries below are: a name and its other-case twin in
    // one file must not become one entry with either's value.
    CSimpleIniCaseA ini(true, false, false);
    if (ini.LoadData(text) < 0) return false;
    CSimpleIniCaseA::TNamesDepend names;
    ini.GetAllSections(names);
    names.sort(CSimpleIniCaseA::Entry::LoadOrder());
    for (auto& s : names) {
      CSimpleIniCaseA::TNamesDepend keys;
      ini.GetAllKeys(s.pItem, keys);
      keys.sort(CSimpleIniCaseA::Entry::LoadOrder());
      Section& sec = section(s.pItem);
      for (auto& k : keys) put(sec, k.pItem, ini.GetValue(s.pItem, k.pItem, ""));
    }
    return true;
  }

  bool exists(const std::string& s, const std::string& k) const override { return find(s, k); }

  double read_real(const std::string& s, const std::string& k, double def) const override {
    const std::string* v = find(s, k);
    if (!v) return def;
    double out = def;
    const char* b = v->data();
    const char* e = b + v->size();
    if (b < e && *b == '"') ++b;
    auto res = real_chars::from_chars(b, e, out);
    return res.ec == std::errc() ? out : def;
  }

  std::string read_string(const std::string& s, const std::string& k,
                          const std::string& def) const override {
    const std::string* v = find(s, k);
    if (!v) return def;
    // Texts are written quoted so that leading and trailing blanks survive. A text whose closing
    // quote is missing (a file cut short) keeps what it has.
    if (v->empty() || v->front() != '"') return *v;
    bool closed = v->size() >= 2 && v->back() == '"';
    return v->substr(1, v->size() - (closed ? 2 : 1));
  }

  void write_real(const std::string& s, const std::string& k, double v) override {
    put(section(s), k, number_text(v));
    dirty_ = true;
  }

  void write_string(const std::string& s, const std::string& k, const std::string& v) override {
    // The value is built in the entry's own buffer, so that saving a large table again and again
    // reuses one allocation. A line break cannot stand in an INI value; the app keeps none in its
    // texts.
    std::string& quoted = value_of(section(s), k);
    quoted.clear();
    quoted.reserve(v.size() + 2);
    quoted += '"';
    quoted += v;
    quoted += '"';
    if (std::memchr(v.data(), '\n', v.size()) || std::memchr(v.data(), '\r', v.size()))
      std::replace_if(
          quoted.begin(), quoted.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    dirty_ = true;
  }

  using KeyFile::close;
  bool close(std::error_code& ec) override {
    ec.clear();
    if (!dirty_) return true;
    if (!files::write_atomic(path_, pieces(), ec)) return false;
    dirty_ = false;
    return true;
  }

  bool unsaved() const override { return dirty_; }

  void take_text(std::string& out) override {
    dirty_ = false;
    join(out);
  }

  void mark_unsaved() override { dirty_ = true; }

  std::string text() const override {
    std::string out;
    join(out);
    return out;
  }

  void join(std::string& out) const {
    std::vector<std::string_view> parts = pieces();
    std::size_t size = 0;
    for (std::string_view piece : parts) size += piece.size();
    out.clear();
    out.reserve(size);
    for (std::string_view piece : parts) out += piece;
  }

  // The file's text as pieces in order: section headers, keys, values and line breaks.
  std::vector<std::string_view> pieces() const {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      out.insert(out.end(), {i ? "\n[" : "[", sections_[i].name, "]\n"});
      for (auto& e : sections_[i].entries) out.insert(out.end(), {e.key, " = ", e.value, "\n"});
    }
    return out;
  }

 private:
  struct Entry {
    std::string key, value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> index;
  };

  Section& section(const std::string& name) {
    for (auto& s : sections_)
      if (s.name == name) return s;
    sections_.push_back({name, {}, {}});
    return sections_.back();
  }

  static std::string& value_of(Section& s, const std::string& key) {
    auto it = s.index.find(key);
    if (it != s.index.end()) return s.entries[it->second].value;
    s.index[key] = s.entries.size();
    s.entries.push_back({key, {}});
    return s.entries.back().value;
  }

  static void put(Section& s, const std::string& key, std::string value) {
    value_of(s, key) = std::move(value);
  }

  const std::string* find(const std::string& s, const std::string& k) const {
    for (auto& sec : sections_)
      if (sec.name == s) {
        auto it = sec.index.find(k);
        return it == sec.index.end() ? nullptr : &sec.entries[it->second].value;
      }
    return nullptr;
  }

  std::string path_;
  std::vector<Section> sections_;
  bool dirty_ = false;
};

}  // namespace

std::unique_ptr<KeyFile> key_file_open(const std::string& fs_path, bool* loaded) {
  auto kf = std::make_unique<OrderedKeyFile>(fs_path);
  kf->load(loaded);
  return kf;
}

std::unique_ptr<KeyFile> key_file_new(const std::string& fs_path) {
  return std::make_unique<OrderedKeyFile>(fs_path);
}

std::unique_ptr<KeyFile> key_file_from_text(const std::string& fs_path, const std::string& text) {
  auto kf = std::make_unique<OrderedKeyFile>(fs_path);
  kf->parse(text);
  return kf;
}
