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

// The values of lines too long to be anything but a stored table's (megabytes of text), taken out
// of the text before SimpleIni reads it and put back after: SimpleIni copies its whole input and
// reads it a character at a time, which for such a line costs far more than the line itself.
// Each such value stands in the text SimpleIni reads as a mark of its own, so that SimpleIni
// still decides what every line is (its section, its key, a comment, a repeated key).
class LongValues {
 public:
  static constexpr std::size_t long_line = 64 * 1024;

  // The text with the value of each long line replaced by its mark; "" when there is no such
  // line (the text is then read as it is).
  std::string take_out(const std::string& text) {
    std::string out;
    std::size_t start = 0, copied = 0;
    while (start < text.size()) {
      const void* nl = std::memchr(text.data() + start, '\n', text.size() - start);
      std::size_t end =
          nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) : text.size();
      // A line with a carriage return in it is left to SimpleIni, which ends lines there too.
      if (end - start >= long_line && start > 0 &&
          !std::memchr(text.data() + start, '\r', end - start))
        take_line(text, start, end, out, copied);
      start = end + 1;
    }
    if (spans_.empty()) return "";
    out.append(text, copied, std::string::npos);
    return out;
  }
  bool empty() const { return spans_.empty(); }

  // The values, copied out of the text `take_out` was given.
  void copy_values(const std::string& text) {
    values_.assign(spans_.size(), std::string());
    for (std::size_t i = 0; i < spans_.size(); ++i) copy_value(text, i);
  }
  // The same, the longest value made of the text itself, which is not copied.
  void move_values(std::string&& text) {
    values_.assign(spans_.size(), std::string());
    if (spans_.empty()) return;
    std::size_t longest = 0;
    for (std::size_t i = 1; i < spans_.size(); ++i)
      if (spans_[i].size > spans_[longest].size) longest = i;
    for (std::size_t i = 0; i < spans_.size(); ++i)
      if (i != longest) copy_value(text, i);
    std::string& v = values_[longest];
    v = std::move(text);
    v.erase(spans_[longest].at + spans_[longest].size);
    v.erase(0, spans_[longest].at);
    if (v.capacity() < v.size() + room) v.reserve(v.size() + room);
  }

  // The value SimpleIni read, or the long value its mark stands for.
  std::string value(const char* read) {
    std::string_view v(read);
    if (v.size() < mark_.size() + 1 || !v.starts_with(mark_)) return std::string(v);
    std::size_t n = 0;
    auto [end, ec] = std::from_chars(v.data() + mark_.size(), v.data() + v.size(), n);
    if (ec != std::errc() || end != v.data() + v.size() || n >= values_.size())
      return std::string(v);
    return std::move(values_[n]);
  }

 private:
  static bool blank(char c) { return c == ' ' || c == '\t'; }

  // A line KEY = VALUE (not a comment, not a section) gives its value, trimmed of blanks as
  // SimpleIni trims it; others stay as they are.
  void take_line(const std::string& text, std::size_t start, std::size_t end, std::string& out,
                 std::size_t& copied) {
    std::size_t first = start;
    while (first < end && blank(text[first])) ++first;
    if (first == end || text[first] == ';' || text[first] == '#' || text[first] == '[') return;
    std::size_t eq = text.find('=', first);
    if (eq >= end || eq == first) return;
    std::size_t v = eq + 1, v_end = end;
    while (v < v_end && blank(text[v])) ++v;
    while (v_end > v && blank(text[v_end - 1])) --v_end;
    out.append(text, copied, eq + 1 - copied);
    out += ' ';
    out += mark_;
    out += std::to_string(spans_.size());
    spans_.push_back({v, v_end - v});
    copied = end;
  }

  // Room after each value for a reader that reads past a text's end in blocks (simdjson reads up
  // to 64 bytes beyond it), so that it need not copy the text to have that room.
  static constexpr std::size_t room = 64;

  void copy_value(const std::string& text, std::size_t i) {
    values_[i].reserve(spans_[i].size + room);
    values_[i].append(text, spans_[i].at, spans_[i].size);
  }

  struct Span {
    std::size_t at, size;
  };
  const std::string mark_ = "\x01terravo-long-value-";
  std::vector<Span> spans_;
  std::vector<std::string> values_;
};

class OrderedKeyFile : public KeyFile {
 public:
  explicit OrderedKeyFile(std::string path) : path_(std::move(path)) {}

  bool load(bool* loaded) {
    std::string text;
    bool ok = files::read_text(path_, text) && parse(std::move(text));
    if (loaded) *loaded = ok;
    return ok;
  }

  bool parse(const std::string& text) { return parse(text, nullptr); }
  bool parse(std::string&& text) { return parse(text, &text); }

  // Reads `text`; `own` is the same text when it may be taken apart, for its longest value.
  bool parse(const std::string& text, std::string* own) {
    LongValues longs;
    std::string short_text = longs.take_out(text);
    if (!own) longs.copy_values(text);
    // Names are told apart by case, as the entries below are: a name and its other-case twin in
    // one file must not become one entry with either's value.
    CSimpleIniCaseA ini(true, false, false);
    if (ini.LoadData(longs.empty() ? text : short_text) < 0) return false;
    if (own) longs.move_values(std::move(*own));
    CSimpleIniCaseA::TNamesDepend names;
    ini.GetAllSections(names);
    names.sort(CSimpleIniCaseA::Entry::LoadOrder());
    for (auto& s : names) {
      CSimpleIniCaseA::TNamesDepend keys;
      ini.GetAllKeys(s.pItem, keys);
      keys.sort(CSimpleIniCaseA::Entry::LoadOrder());
      Section& sec = section(s.pItem);
      for (auto& k : keys) put(sec, k.pItem, longs.value(ini.GetValue(s.pItem, k.pItem, "")));
    }
    return true;
  }

  bool exists(const std::string& s, const std::string& k) const override { return find(s, k); }

  double read_real(const std::string& s, const std::string& k, double def) const override {
    const Entry* entry = find(s, k);
    if (!entry || !entry->table.empty()) return def;
    const std::string* v = &entry->value;
    double out = def;
    const char* b = v->data();
    const char* e = b + v->size();
    if (b < e && *b == '"') ++b;
    auto res = real_chars::from_chars(b, e, out);
    return res.ec == std::errc() ? out : def;
  }

  std::string read_string(const std::string& s, const std::string& k,
                          const std::string& def) const override {
    const Entry* entry = find(s, k);
    if (!entry) return def;
    if (!entry->table.empty()) return parts_joined(entry->table);
    const std::string* v = &entry->value;
    // Texts are written quoted so that leading and trailing blanks survive. A text whose closing
    // quote is missing (a file cut short) keeps what it has.
    if (v->empty() || v->front() != '"') return *v;
    bool closed = v->size() >= 2 && v->back() == '"';
    return v->substr(1, v->size() - (closed ? 2 : 1));
  }

  std::string take_string(const std::string& s, const std::string& k,
                          const std::string& def) override {
    Entry* entry = find_entry(s, k);
    if (!entry || !entry->table.empty() || entry->value.size() < LongValues::long_line)
      return read_string(s, k, def);
    std::string v = std::move(entry->value);
    entry->value = std::string();
    if (v.front() == '"') {
      bool closed = v.size() >= 2 && v.back() == '"';
      if (closed) v.pop_back();
      v.erase(0, 1);
    }
    return v;
  }

  void write_real(const std::string& s, const std::string& k, double v) override {
    put(section(s), k, number_text(v));
    dirty_ = true;
  }

  void write_string(const std::string& s, const std::string& k, const std::string& v) override {
    // The value is built in the entry's own buffer, so that saving a large table again and again
    // reuses one allocation. A line break cannot stand in an INI value; the app keeps none in its
    // texts.
    Entry& e = entry_of(section(s), k);
    e.table.clear();
    std::string& quoted = e.value;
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

  void write_table(const std::string& s, const std::string& k, const Table& t) override {
    Entry& e = entry_of(section(s), k);
    std::string().swap(e.value);  // its memory too: a table read from the file was held there
    e.table.clear();
    table_write_parts(t, e.table);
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

  // The plain text between tables becomes parts of its own; a table's parts are shared as they
  // are.
  void take_text(TextParts& out) override {
    dirty_ = false;
    std::string run;
    auto flush = [&] {
      if (!run.empty()) out.push_back(std::make_shared<const std::string>(std::move(run)));
      run = std::string();
    };
    each_piece([&](std::string_view text) { run += text; },
               [&](const TextParts& table) {
                 flush();
                 out.insert(out.end(), table.begin(), table.end());
               });
    flush();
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
    each_piece([&](std::string_view text) { out.push_back(text); },
               [&](const TextParts& table) {
                 for (const SharedText& part : table) out.push_back(*part);
               });
    return out;
  }

  // Walks the file's text in order: `text` gets the section headers, keys, plain values and
  // line breaks, `table` the parts of a table's text (without the quotes around it).
  template <class OnText, class OnTable>
  void each_piece(OnText text, OnTable table) const {
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      text(i ? "\n[" : "[");
      text(sections_[i].name);
      text("]\n");
      for (const Entry& e : sections_[i].entries) {
        text(e.key);
        if (e.table.empty()) {
          text(" = ");
          text(e.value);
          text("\n");
          continue;
        }
        text(" = \"");
        table(e.table);
        text("\"\n");
      }
    }
  }

 private:
  // A value as it stands in the file; a table's text is kept as its parts instead (`table`,
  // without the quotes around it), shared with the table that wrote it.
  struct Entry {
    std::string key, value;
    TextParts table;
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

  static Entry& entry_of(Section& s, const std::string& key) {
    auto it = s.index.find(key);
    if (it != s.index.end()) return s.entries[it->second];
    s.index[key] = s.entries.size();
    s.entries.push_back({key, {}, {}});
    return s.entries.back();
  }

  static void put(Section& s, const std::string& key, std::string value) {
    Entry& e = entry_of(s, key);
    e.table.clear();
    e.value = std::move(value);
  }

  Entry* find_entry(const std::string& s, const std::string& k) {
    return const_cast<Entry*>(find(s, k));
  }

  const Entry* find(const std::string& s, const std::string& k) const {
    for (auto& sec : sections_)
      if (sec.name == s) {
        auto it = sec.index.find(k);
        return it == sec.index.end() ? nullptr : &sec.entries[it->second];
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

std::unique_ptr<KeyFile> key_file_from_text(const std::string& fs_path, std::string&& text) {
  auto kf = std::make_unique<OrderedKeyFile>(fs_path);
  kf->parse(std::move(text));
  return kf;
}

std::unique_ptr<KeyFile> key_file_from_text(const std::string& fs_path, const std::string& text) {
  auto kf = std::make_unique<OrderedKeyFile>(fs_path);
  kf->parse(text);
  return kf;
}
