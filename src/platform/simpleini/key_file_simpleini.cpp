// The INI key-file service on SimpleIni. Sections and keys keep the order of their first write,
// numbers are written in their shortest decimal form, and closing writes the whole file back
// atomically (new file, sync, rename).
// Texts are UTF-8 throughout; no wide-character conversion is needed.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <charconv>

#include "../files.h"
#include "../key_file.h"
#include "../table.h"

namespace {

class SimpleIniKeyFile : public KeyFile {
 public:
  explicit SimpleIniKeyFile(std::string path) : path_(std::move(path)), ini_(true, false, false) {}

  bool load(bool* loaded) {
    std::string text;
    bool ok = files::read_text(path_, text) && ini_.LoadData(text) >= 0;
    if (!ok) ini_.Reset();
    if (loaded) *loaded = ok;
    return ok;
  }

  bool exists(const std::string& s, const std::string& k) const override {
    return ini_.GetValue(s.c_str(), k.c_str(), nullptr) != nullptr;
  }

  double read_real(const std::string& s, const std::string& k, double def) const override {
    const char* v = ini_.GetValue(s.c_str(), k.c_str(), nullptr);
    if (!v) return def;
    std::string t(v);
    double out = def;
    auto b = t.data(), e = t.data() + t.size();
    if (b < e && *b == '"') ++b;
    auto res = std::from_chars(b, e, out);
    return res.ec == std::errc() ? out : def;
  }

  std::string read_string(const std::string& s, const std::string& k,
                          const std::string& def) const override {
    const char* v = ini_.GetValue(s.c_str(), k.c_str(), nullptr);
    if (!v) return def;
    std::string t(v);
    // Texts are written quoted so that leading and trailing blanks survive.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    return t;
  }

  void write_real(const std::string& s, const std::string& k, double v) override {
    set(s, k, number_text(v));
  }

  void write_string(const std::string& s, const std::string& k, const std::string& v) override {
    // A line break cannot stand in an INI value; the app keeps none in its texts.
    std::string clean;
    clean.reserve(v.size() + 2);
    clean += '"';
    for (char c : v) clean += (c == '\n' || c == '\r') ? ' ' : c;
    clean += '"';
    set(s, k, clean);
  }

  bool close() override {
    if (!dirty_) return true;
    dirty_ = false;
    return files::write_atomic(path_, text());
  }

  std::string text() const override {
    std::string out;
    ini_.Save(out);
    return out;
  }

 private:
  void set(const std::string& s, const std::string& k, const std::string& v) {
    ini_.SetValue(s.c_str(), k.c_str(), v.c_str());
    dirty_ = true;
  }

  std::string path_;
  CSimpleIniA ini_;
  bool dirty_ = false;
};

}  // namespace

std::unique_ptr<KeyFile> key_file_open(const std::string& fs_path, bool* loaded) {
  auto kf = std::make_unique<SimpleIniKeyFile>(fs_path);
  kf->load(loaded);
  return kf;
}

std::unique_ptr<KeyFile> key_file_new(const std::string& fs_path) {
  return std::make_unique<SimpleIniKeyFile>(fs_path);
}
