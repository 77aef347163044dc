/*
 * Reads the settings store at start-up, keeps it in memory as one key file and saves it whole
 * through the store writer. `store_start` resets the shared state in `app().store` and picks a
 * first run, a later run or a start beside a store it cannot read; each of these leaves a key file
 * there. Saves change that key file and hand its text to the writer's thread, and the results come
 * back through `take_outcomes`, which marks the store unsaved again after a failure.
 * `write_to_disk` gates the handing over, so a damaged store that could not be kept aside is not
 * overwritten.
 */
#include "store.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "../platform/files.h"
#include "app.h"
#include "metrics.h"
#include "store_saver.h"
#include "store_writer.h"

namespace {

namespace fs = std::filesystem;

// `copies_of` cuts four characters for this suffix, so a suffix of another length needs that
// number changed too.
constexpr const char* copy_suffix = ".bak";
constexpr const char* notice_title = "Settings could not be read";

void log_store(const std::string& message) { log_line("Settings store: " + message); }

std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

// Copies are named "<store>.<yyyymmdd>-<hhmmss>[-<n>].bak", n counting from 2 among the copies
// of one second; their order is that of the stamp, then of n.
struct CopyName {
  std::string path, stamp;
  int n = 1;
  // The stamp has a fixed width and runs from year to second, so text order is time order. n is
  // compared as a number, which puts copy 10 after copy 9.
  bool operator<(const CopyName& o) const { return stamp != o.stamp ? stamp < o.stamp : n < o.n; }
};

// Returns the copies oldest first; `prune_copies` relies on that order to drop from the front.
std::vector<CopyName> copies_of(const std::string& path) {
  std::string folder = fs::path(path).parent_path().string();
  std::string prefix = file_name(path) + ".";
  std::vector<CopyName> out;
  for (const std::string& name : files::list_all(folder)) {
    if (!name.starts_with(prefix) || !name.ends_with(copy_suffix)) continue;
    // A name such as "game-data.ini.bak" passes both tests above although prefix and suffix share
    // a dot. The length then wraps round, `substr` yields "bak", and the size test below drops it.
    std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    // A stamp takes 15 characters with its dash at index 8. Names that fail this are not treated
    // as copies, so pruning and `store_delete` leave them alone.
    if (middle.size() < 15 || middle[8] != '-') continue;
    CopyName c{folder + "/" + name, middle.substr(0, 15)};
    // A middle part that ends in "-2" after the stamp gives n = 2. Without a readable number n
    // stays 1, as `from_chars` leaves its output untouched when it fails.
    if (middle.size() > 16 && middle[15] == '-')
      std::from_chars(middle.data() + 16, middle.data() + middle.size(), c.n);
    out.push_back(std::move(c));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A name after every copy there is, so that keeping the newest never removes the new one.
std::string new_copy_path(const std::string& path) {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
  // Stays 0 while no copy has this second's stamp, and the name then gets no number. One
  // unnumbered copy counts as 1, so the next is "-2"; after copies 1 and 3 comes "-4", since gaps
  // are not filled.
  int n = 0;
  for (const CopyName& c : copies_of(path))
    if (c.stamp == stamp) n = std::max(n, c.n);
  std::string copy = path + "." + stamp;
  if (n > 0) copy.append("-").append(std::to_string(n + 1));
  return copy + copy_suffix;
}

void prune_copies(const std::string& path) {
  auto copies = copies_of(path);
  // With seven copies and five to keep, i = 0 and 1 pass the test and the two oldest go. Adding on
  // the left avoids an unsigned subtraction that would wrap when there are fewer than five.
  for (std::size_t i = 0; i + store_copies_kept < copies.size(); ++i)
    files::remove_all(copies[i].path);
}

// A copy that already holds exactly these bytes, or "".
std::string copy_holding(const std::string& path, const std::string& bytes) {
  for (const CopyName& c : copies_of(path)) {
    std::error_code ec;
    // Comparing sizes first spares reading copies that cannot match. A copy whose size cannot be
    // read is skipped.
    if (fs::file_size(c.path, ec) != bytes.size() || ec) continue;
    std::string held;
    if (files::read_text(c.path, held) && held == bytes) return c.path;
  }
  return "";
}

// With `ok` true, `name` is set; with `ok` false, only `failure` is.
struct KeptAside {
  bool ok = false;
  bool earlier = false;  // an existing copy already held the bytes
  std::string name;      // file name of the copy
  std::string failure;   // why no copy could be kept
};

// Keeps the bytes of a damaged store beside it, once: a copy that holds them already serves.
KeptAside keep_copy(const std::string& path, const std::string& bytes) {
  // Without this check, a store that is found damaged with the same bytes at several starts would
  // add a copy each time and push older, different ones out of the kept five.
  if (std::string existing = copy_holding(path, bytes); !existing.empty())
    return {true, true, file_name(existing), ""};
  std::string copy = new_copy_path(path);
  std::error_code ec;
  if (!files::write_atomic(copy, bytes, ec)) return {false, false, "", ec.message()};
  // Pruned only once the new copy is written, so a failed write costs no older copy.
  prune_copies(path);
  return {true, false, file_name(copy), ""};
}

// Keeps a store that cannot be read by moving it aside whole, as it is.
KeptAside move_aside(const std::string& path) {
  std::string copy = new_copy_path(path);
  std::error_code ec;
  // A rename does not need the contents, which are what could not be read. Afterwards nothing is
  // left at `path`, so a new store can be written there.
  if (!files::rename(path, copy, ec)) return {false, false, "", ec.message()};
  prune_copies(path);
  return {true, false, file_name(copy), ""};
}

StoreNotice fresh_start_notice(const std::string& cause, const KeptAside& kept) {
  // The id carries the copy's name, so notices about the same copy share an id and another copy
  // gives another one.
  return {"store:" + kept.name, notice_title,
          "Your settings could not be read (" + cause + "). A copy was kept as " + kept.name +
              " and the app started with fresh settings."};
}

StoreNotice nothing_saved_notice(const std::string& cause, const KeptAside& kept) {
  return {"store:unsaved", notice_title,
          "Your settings could not be read (" + cause + ") and no copy could be kept (" +
              kept.failure +
              "). The file was left as it is; changes made until the app starts again are not "
              "saved."};
}

// A number kept as it is stored, fractions included.
double read_finite(const KeyFile& kf, const char* section, const char* key, double def) {
  double v = kf.read_real(section, key, def);
  return std::isfinite(v) ? v : def;
}

int read_int(const KeyFile& kf, const char* section, const char* key, int def) {
  double v = kf.read_real(section, key, def);
  // The limit of 2e9 lies inside the range of a 32-bit int (2147483647), so the rounded value fits
  // the cast. Infinities and NaN give the default as well; 2.5 rounds to 3 and -2.5 to -3.
  if (!std::isfinite(v) || std::fabs(v) > 2e9) return def;
  return static_cast<int>(std::lround(v));
}

// What start-up found unreadable in a store that is otherwise read: the parts, for the user, and
// the problems with their rows and columns, for the log.
struct Damage {
  std::vector<std::string> parts, problems;
  // Testing `parts` alone is enough because `read_table` and `read_pin` add to both lists
  // together.
  bool empty() const { return parts.empty(); }
};

const char* part_name(const std::string& key) {
  if (key == "global.ds_mapData") return "the map list";
  if (key == "global.ds_mapSection") return "the map sections";
  if (key == "global.notify_grid") return "the notices";
  return "a table";
}

// A stored table that is missing leaves the table empty. One that cannot be read whole keeps
// what can be read, at the width the app uses, and is reported.
void read_table(KeyFile& kf, const char* key, Table& t, Damage& damage) {
  // The width the app uses comes from the table passed in, so `t` must already have its columns
  // before the store is read.
  int width = t.width();
  std::string text = kf.take_string("grids", key, "0");
  // "0" is the default for a missing key, so a stored "0", a missing key and an empty text all
  // give an empty table and none counts as damage.
  if (text == "0" || text.empty()) {
    t.resize(width, 0);
    return;
  }
  Table read;
  TableReadReport report;
  bool ok = table_read(text, read, &report);
  // A table of another width is still used, but the added report line makes it count as damage, so
  // the file is kept aside before the reshaped table is saved.
  if (ok && read.width() != width) {
    report.add("has " + std::to_string(read.width()) + " columns where " + std::to_string(width) +
               " are expected");
    int old_width = read.width();
    read.resize(width, read.height());
    // If 4 columns were stored and 6 are expected, columns 4 and 5 are filled with empty texts in
    // each row. If more were stored than expected, the resize cuts them off and this loop does
    // nothing.
    for (int r = 0; r < read.height(); ++r)
      for (int c = old_width; c < width; ++c) read.set(c, r, std::string());
  }
  t = ok ? std::move(read) : Table(width, 0);
  // The store keeps the table's own row texts in place of the text it read (the start-up save
  // writes the store anyway).
  if (report.empty()) return kf.write_table("grids", key, t);
  damage.parts.push_back(part_name(key));
  damage.problems.push_back(std::string(key) + (ok ? ": " : " was left out: it ") +
                            report.summary());
  // Once the damaged store is kept aside, the store holds what the app holds.
  kf.write_table("grids", key, t);
}

void read_pin(KeyFile& kf, Damage& damage) {
  std::string text = kf.read_string("data", "PIN", "");
  KeyValueMap pin;
  if (map_read(text, pin)) {
    app().settings.pin_record = pin;
    return;
  }
  // An empty or missing record is not damage: the app's own record stays as it is and nothing is
  // reported.
  if (text.empty()) return;
  damage.parts.push_back("the PIN record");
  damage.problems.push_back("PIN is not a key-value map");
  // Replaces the unreadable text in memory only; the file keeps the old bytes until
  // `start_later_run` has dealt with the damage.
  kf.write_string("data", "PIN", map_write(app().settings.pin_record));
}

// Fills the app's fields from the key file. The defaults apply to missing keys, and through
// `read_int` also to values that do not fit an int. Only the PIN record and the three tables can
// report damage; an unusable number quietly becomes its default.
void read_all(KeyFile& kf, Damage& damage) {
  App& a = app();
  a.facts.maps_downloaded = read_int(kf, "data", "mapsDownloaded", 0);
  a.facts.maps_downloaded_path = kf.read_string("data", "downloaded_maps_path", "");
  // Missing gives 8; a stored 0 becomes 1 and a stored 50 becomes 20.
  a.settings.box_number_width = std::clamp(read_int(kf, "data", "box_number_width", 8), 1, 20);
  a.settings.show_last_opened_date = read_int(kf, "data", "showLastOpenedDate", 1);
  a.settings.theme_colour = read_int(kf, "data", "global.userCol_theme", make_colour(0, 166, 21));
  a.settings.theme_colour_light =
      read_int(kf, "data", "global.userCol_theme_light", make_colour(35, 225, 58));
  // The default is the field's own value, so a store without this key leaves the version text as
  // it was.
  a.facts.version_text = kf.read_string("data", "game_version", a.facts.version_text);
  a.settings.can_show_do_not_call = read_int(kf, "data", "can_display_DNC", 0);
  a.settings.last_brush_colour = read_int(kf, "data", "global.lastDrawingColUsed", 128);
  (void)kf.read_real("data", "day_update_checked", -1);
  a.facts.rate_url = kf.read_string("data", "global.rateURL", "");
  a.facts.last_map_number = read_int(kf, "data", "last_map_number", -1);
  a.settings.gradient_view = read_int(kf, "data", "gradientView", 0);
  a.settings.gradient_colour_1 = read_int(kf, "data", "gradientCol1", 0);
  a.settings.gradient_colour_2 = read_int(kf, "data", "gradientCol2", 0);
  a.settings.gradient_x1 = kf.read_real("data", "gradientX1", 0);
  a.settings.gradient_x2 = kf.read_real("data", "gradientX2", 0);
  a.settings.gradient_y1 = kf.read_real("data", "gradientY1", 0);
  a.settings.gradient_y2 = kf.read_real("data", "gradientY2", 0);
  a.settings.pin_required = read_int(kf, "data", "mandatory_PIN", 0);
  a.settings.pin_is_set = read_int(kf, "data", "have_set_PIN", 0);
  read_pin(kf, damage);
  a.facts.used_descriptor = read_int(kf, "data", "usedJSON", 0);
  a.facts.descriptor_url = kf.read_string("data", "urlJSON", "");
  a.facts.pack_edition = read_finite(kf, "data", "updateID", 0);
  a.settings.rainbow_brush = read_int(kf, "msg", "secretDrawRainbow", 0);
  a.facts.last_map_used_name = kf.read_string("msg", "last_map_used_name", "");

  read_table(kf, "global.ds_mapData", a.tables.catalogue, damage);
  read_table(kf, "global.ds_mapSection", a.tables.catalogue_sections, damage);
  read_table(kf, "global.notify_grid", a.tables.inbox_notices, damage);
}

std::string joined(const std::vector<std::string>& items, const char* between) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : between) + s;
  return out;
}

// Builds the first-run store in memory and puts it in place of the app's key file. Nothing reaches
// the disk here; with `write_to_disk` false, later saves do not either.
void first_run(const std::string& path, bool write_to_disk) {
  StoreState& s = app().store;
  s.file = key_file_new(path);
  s.write_to_disk = write_to_disk;
  store_write_first_run(*s.file);
}

// The store exists but reading it failed: it is moved aside untouched, or, when that fails too,
// left where it is while the app runs on first-run settings it does not write.
StoreStart start_unreadable(const std::string& path, const std::error_code& ec) {
  std::string cause = ec.message();
  KeptAside kept = move_aside(path);
  if (kept.ok) {
    log_store("the file could not be read (" + cause + "); it was moved aside as " + kept.name +
              " and the app starts with first-run settings");
    // The old file has been moved away, so writing to `path` can no longer destroy it.
    first_run(path, true);
    return {false, fresh_start_notice(cause, kept)};
  }
  log_store("the file could not be read (" + cause + ") nor moved aside (" + kept.failure +
            "); it is left as it is and nothing is saved until the app starts again");
  first_run(path, false);
  return {false, nothing_saved_notice(cause, kept)};
}

StoreStart start_uninitialised(const std::string& path, const std::string& bytes) {
  // A file with nothing but white space has no settings to lose, so it is replaced without a copy
  // or a notice.
  if (bytes.find_first_not_of(" \t\r\n") == std::string::npos) {
    log_store("the file was empty; the app starts with first-run settings");
    first_run(path, true);
    return {};
  }
  std::string cause = "the file holds no first-run marker";
  // The bytes are in hand here, so they are copied and the file stays at `path` until the first
  // save replaces it; `start_unreadable` has no bytes and must move the file.
  KeptAside kept = keep_copy(path, bytes);
  if (kept.ok) {
    log_store(cause + "; a copy was kept" + (kept.earlier ? " earlier" : "") + " as " + kept.name +
              " and the app starts with first-run settings");
    first_run(path, true);
    return {false, fresh_start_notice(cause, kept)};
  }
  log_store(cause + "; no copy could be kept (" + kept.failure +
            "), so the file is left as it is and nothing is saved until the app starts again");
  first_run(path, false);
  return {false, nothing_saved_notice(cause, kept)};
}

// Takes over a store that carries the marker. Damage in some parts does not turn this into a first
// run: what could be read is used, and `later_run` is true in every result.
StoreStart start_later_run(const std::string& path, std::unique_ptr<KeyFile> kf) {
  App& a = app();
  StoreState& s = a.store;
  Damage damage;
  read_all(*kf, damage);
  s.file = std::move(kf);
  // The raised count goes into both the app's field and the store. A first run stores 0, so the
  // start after it counts 1.
  a.facts.launch_count = read_int(*s.file, "data", "times_game_started", 0) + 1;
  s.file->write_real("data", "times_game_started", a.facts.launch_count);
  if (damage.empty()) return {true, std::nullopt};

  std::string problems = joined(damage.problems, "; ");
  std::string parts = joined(damage.parts, ", ");
  std::string bytes;
  std::error_code ec;
  // The file is read again because its text was moved into the key file. It still holds the
  // damaged bytes, as the repairs made by `read_all` exist only in memory.
  KeptAside kept = files::read_text(path, bytes, ec) ? keep_copy(path, bytes)
                                                     : KeptAside{false, false, "", ec.message()};
  if (!kept.ok) {
    log_store(problems + "; no copy could be kept (" + kept.failure +
              "), so the file is left as it is and nothing is saved until the app starts again");
    // Handing over the repaired store now would overwrite the only bytes of the damaged parts, so
    // saves stay in memory for this run.
    s.write_to_disk = false;
    return {true, StoreNotice{"store:unsaved", notice_title,
                              "Part of your settings could not be read (" + parts +
                                  ") and no copy could be kept (" + kept.failure +
                                  "). The file was left as it is; changes made until the app "
                                  "starts again are not saved."}};
  }
  log_store(problems + "; a copy was kept" + (kept.earlier ? " earlier" : "") + " as " + kept.name);
  return {true, StoreNotice{"store:" + kept.name, notice_title,
                            "Part of your settings could not be read (" + parts +
                                "). A copy of the file was kept as " + kept.name +
                                "; everything else is as it was."}};
}

}  // namespace

KeyFile& store_open() {
  App& a = app();
  StoreState& s = a.store;
  // After `store_start` the key file is already there and is returned as it is. Only when there is
  // none is the file opened, and its stamp is then noted so that the writer does not report it as
  // changed by something else.
  if (!s.file) {
    s.file = key_file_open(a.store_path());
    a.store_writer.expect(store_file_stamp(a.store_path()));
  }
  return *s.file;
}

long store_write_pending() {
  App& a = app();
  StoreState& s = a.store;
  // Gives 0 without touching the key file's unsaved mark when the disk must be left alone.
  if (!s.file || !s.write_to_disk || !s.file->unsaved()) return 0;
  TextParts parts;
  // Taking the text also counts the store as saved, before the write has happened; `take_outcomes`
  // reverts that if the write fails.
  s.file->take_text(parts);
  return a.store_writer.save(a.store_path(), std::move(parts));
}

namespace {

// Takes the writer's outcomes; whether the outcome of save `save` (or of the save that replaced
// it) was a success, true when none of them reports it.
bool take_outcomes(long save = 0) {
  App& a = app();
  StoreState& s = a.store;
  bool ok = true;
  for (const StoreWriter::Outcome& o : a.store_writer.take_outcomes()) {
    if (o.changed_elsewhere)
      log_store(
          "the file was changed or removed by something else; the app writes its own "
          "settings over it");
    // Outcomes of earlier saves do not decide the result. If save 5 was replaced by save 6 before
    // it was written, only 6 has an outcome, and as 6 >= 5 it answers for 5, whose changes it
    // contains.
    if (o.save >= save) ok = o.ok;
    if (auto* saver = a.world.find<StoreSaver>()) saver->outcome(o.save, o.ok);
    if (o.ok) {
      if (!s.write_failure.empty()) log_store("written after an earlier write failed");
      s.write_failure.clear();
      continue;
    }
    // Retries that fail for the same cause are logged once; a different cause is logged again.
    if (o.failure != s.write_failure)
      log_store("could not be written (" + o.failure +
                "); the app keeps its settings and tries again");
    s.write_failure = o.failure;
    // The bytes were taken as written when they were handed over: the retry writes them again.
    if (s.file) s.file->mark_unsaved();
  }
  return ok;
}

}  // namespace

void store_poll() { take_outcomes(); }

void store_settle() {
  app().store_writer.wait();
  take_outcomes();
}

// The outcomes are taken after the thread has ended, so the last save's result is included. A
// later save starts a new thread.
void store_finish() {
  app().store_writer.finish();
  take_outcomes();
}

void store_close(KeyFile& kf) {
  // A key file other than the app's own is closed directly and does not pass through the writer.
  // The app's own stays open in memory and is only handed over.
  if (&kf != app().store.file.get()) {
    kf.close();
    return;
  }
  store_write_pending();
}

bool store_close_and_wait(KeyFile& kf) {
  if (&kf != app().store.file.get()) return kf.close();
  long save = store_write_pending();
  if (save == 0) return true;
  app().store_writer.wait();
  // Earlier saves may have outcomes waiting too; they are processed here, but only `save` or its
  // replacement sets the result.
  return take_outcomes(save);
}

// Notes each old value just before overwriting it in memory, then saves and waits. The whole store
// goes out in one write, so the file does not end up with some of the keys and not the others.
bool store_save_all_or_nothing(const StoreKeys& keys) {
  KeyFile& kf = store_open();
  StoreKeys old;
  for (const auto& [key, value] : keys.numbers) {
    old.numbers.emplace_back(key, kf.read_real("data", key, 0));
    kf.write_real("data", key, value);
  }
  for (const auto& [key, value] : keys.texts) {
    old.texts.emplace_back(key, kf.read_string("data", key, ""));
    kf.write_string("data", key, value);
  }
  for (const auto& [key, value] : keys.tables) {
    old.tables.emplace_back(key, kf.read_string("grids", key, "0"));
    kf.write_string("grids", key, value);
  }
  if (store_close_and_wait(kf)) return true;
  // The failed write left the store marked unsaved, so a retry will write it again; putting the
  // old values back first makes that retry write them and not the rejected ones.
  for (const auto& [key, value] : old.numbers) kf.write_real("data", key, value);
  for (const auto& [key, value] : old.texts) kf.write_string("data", key, value);
  for (const auto& [key, value] : old.tables) kf.write_string("grids", key, value);
  return false;
}

void store_save_key(const std::string& section, const std::string& key, const Cell& value) {
  KeyFile& kf = store_open();
  if (auto* d = std::get_if<double>(&value))
    kf.write_real(section, key, *d);
  else
    kf.write_string(section, key, std::get<std::string>(value));
  store_close(kf);
}

void store_save_table(const std::string& key, const Table& t) {
  KeyFile& kf = store_open();
  kf.write_table("grids", key, t);
  store_close(kf);
}

bool store_delete() {
  // Cleared before anything else so that neither a later save nor a retry hands the store over and
  // brings the file back.
  app().store.write_to_disk = false;
  // A write still under way could recreate the file after its removal, so the writer's thread must
  // end first.
  store_finish();
  std::string path = app().store_path();
  for (const CopyName& c : copies_of(path)) files::remove_all(c.path);
  files::remove_stale_temporaries(path);
  // Removing a file that was not there may not count as a success, so its absence is accepted as
  // well.
  return files::remove_file(path) || !files::exists(path);
}

// A missing marker reads as 0, so a file without it is treated as uninitialised even if other keys
// can be read.
bool store_is_initialised(const KeyFile& kf) { return kf.read_real("data", store_marker, 0) == 1; }

StoreStart store_start() {
  App& a = app();
  std::string path = a.store_path();
  // A fresh state also sets `write_to_disk` back to true after an earlier `store_delete` or a
  // start that could not keep a copy.
  a.store = StoreState{};
  // Waits for writes still under way before the file is read. The empty stamp stands for no file,
  // so the first save of a first run is not logged as a change from outside.
  a.store_writer.expect("");
  files::remove_stale_temporaries(path);
  std::string bytes;
  std::error_code ec;
  StoreStart start;
  if (!files::read_text(path, bytes, ec)) {
    // Only a file that does not exist leads straight to a first run. Other errors, such as denied
    // access, mean there may be settings worth keeping.
    if (ec == std::errc::no_such_file_or_directory)
      first_run(path, true);
    else
      start = start_unreadable(path, ec);
  } else {
    a.store_writer.expect(store_file_stamp(path));
    // The key file takes the bytes apart (the catalogue's text keeps their memory); the rare
    // start that must keep a copy of the file reads it again, as nothing has written it since.
    auto kf = key_file_from_text(path, std::move(bytes));
    // The marker decides the path. Without it the bytes are read again, since
    // `start_uninitialised` needs them for the copy, and a failure of that second read is handled
    // like a failure of the first.
    if (store_is_initialised(*kf))
      start = start_later_run(path, std::move(kf));
    else if (!files::read_text(path, bytes, ec))
      start = start_unreadable(path, ec);
    else
      start = start_uninitialised(path, bytes);
  }
  return start;
}

// Fills the key file alone and leaves the app's fields unchanged. It uses the save location, the
// version text and the catalogue's column count, so these must be set before `store_start` runs.
void store_write_first_run(KeyFile& kf) {
  App& a = app();
  Colour theme = make_colour(15, 196, 40);
  // This value of 1 is what `store_is_initialised` looks for at the next start.
  kf.write_real("data", store_marker, 1);
  kf.write_real("data", "created", 1);
  kf.write_real("data", "mapsDownloaded", 0);
  kf.write_real("data", "downloaded_maps_number", 0);
  kf.write_string("data", "downloaded_maps_path", a.storage.save_location);
  kf.write_real("data", "section_num", 0);
  kf.write_real("data", "times_game_started", 0);
  // Gives a number from 0 to 10000.
  kf.write_real("data", "my_app_id", std::rand() % 10001);
  kf.write_real("data", "secretMapsSectionRow", -1);
  kf.write_real("data", "secretMapsInfoFirstRow", -1);
  kf.write_real("data", "box_number_width", 8);
  kf.write_real("data", "showLastOpenedDate", 1);
  kf.write_real("data", "global.userCol_theme", theme);
  kf.write_real("data", "global.userCol_theme_light", make_colour(146, 248, 164));
  kf.write_string("data", "game_version", a.facts.version_text);
  kf.write_real("data", "can_display_DNC", 0);
  kf.write_real("data", "global.lastDrawingColUsed", theme);
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // Only the day of the month is stored, 1 to 31.
  kf.write_real("data", "day_update_checked", t.tm_mday);
  kf.write_string("data", "global.rateURL", "");
  kf.write_real("data", "last_map_number", -1);
  kf.write_real("data", "gradientView", 0);
  kf.write_real("data", "gradientCol1", theme);
  kf.write_real("data", "gradientCol2", theme);
  kf.write_real("data", "gradientX1", layout_unit_w(65));
  kf.write_real("data", "gradientX2", layout_unit_w(66.66));
  kf.write_real("data", "gradientY1", layout_unit_h(66.14));
  kf.write_real("data", "gradientY2", layout_unit_h(66.14));
  kf.write_real("data", "mandatory_PIN", 0);
  kf.write_real("data", "have_set_PIN", 0);
  // A map with one empty entry, not an empty text, so that it reads back as a valid record.
  kf.write_string("data", "PIN", map_write(KeyValueMap{{"PIN", std::string()}}));
  kf.write_real("data", "saveMapDrawings", 1);
  kf.write_real("data", "canSwipeMaps", 1);
  kf.write_real("data", "usedJSON", 0);
  kf.write_string("data", "urlJSON", "");
  kf.write_real("data", "updateID", 0);

  kf.write_real("msg", "secretDrawRainbow", 0);
  kf.write_real("msg", "checked_0", -1);
  kf.write_real("msg", "show_last_used_map", 1);
  kf.write_string("msg", "last_map_used_name", "");

  // Tables without rows still store their widths: the catalogue's own column count, 2 for the
  // sections and 6 for the notices. `read_table` reports a stored width that differs from the
  // app's table, so a change of columns must be made in both places.
  kf.write_string("grids", "global.ds_mapData", table_write(Table(a.tables.catalogue_columns, 0)));
  kf.write_string("grids", "global.ds_mapSection", table_write(Table(2, 0)));
  kf.write_string("grids", "global.notify_grid", table_write(Table(6, 0)));
}
