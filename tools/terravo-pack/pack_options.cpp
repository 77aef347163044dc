/*
 * Turns the words after the command into an options struct and holds the help texts. Each public
 * parser walks its arguments once with ArgWalker, fills a local struct and moves it to the
 * caller's only when everything is accepted. Errors travel as plain text, with "" for success, and
 * the first one found ends the parse. verify and inspect share parse_descriptor_only, while build
 * has its own loop, followed by checks that need the full set of options, such as required ones
 * and the form of the output name.
 */
#include "pack_options.h"

#include <charconv>

namespace {

// Walks "--name value", "--name=value" and bare arguments in order.
class ArgWalker {
 public:
  explicit ArgWalker(const std::vector<std::string>& args) : args_(args) {}

  bool done() const { return i_ >= args_.size(); }
  // The next argument; for "--name=value" the name alone, with the value kept for `value`.
  std::string next() {
    // Reads without a bounds check, so callers test done() first, as both parsing loops do.
    std::string a = args_[i_++];
    // Drops a value the previous option did not take, so that it cannot pass to this argument.
    inline_value_.reset();
    if (a.rfind("--", 0) == 0) {
      // Splits at the first "=", so "--password=a=b" gives the name "--password" and the value
      // "a=b". Arguments with a single dash are not split: "-o=x" stays whole and ends up as an
      // unknown option.
      auto eq = a.find('=');
      if (eq != std::string::npos) {
        inline_value_ = a.substr(eq + 1);
        a.resize(eq);
      }
    }
    return a;
  }
  bool has_inline_value() const { return inline_value_.has_value(); }
  // Call it right after next() returned an option. An inline value wins, even an empty one as in
  // "--dnc="; otherwise the following argument is consumed whatever it looks like, so "--password
  // -x" sets the password "-x".
  bool value(const std::string& option, std::string& out, std::string& error) {
    if (inline_value_) {
      out = *inline_value_;
      inline_value_.reset();
      return true;
    }
    if (done()) {
      error = option + " needs a value";
      return false;
    }
    out = args_[i_++];
    return true;
  }

 private:
  // Kept by reference, so the argument vector must outlive the walker; the parsers make the walker
  // a local variable beside it.
  const std::vector<std::string>& args_;
  std::size_t i_ = 0;
  std::optional<std::string> inline_value_;
};

// A lone "-" and an empty argument are not options and are taken as bare arguments.
bool is_option(const std::string& a) { return a.size() > 1 && a[0] == '-'; }

std::string parse_max_texture(const std::string& text, int& out) {
  long long n = 0;
  // The upper bound is tested while n is still a long long, which makes the cast to int below
  // exact. On failure out keeps its old value.
  if (!parse_whole_number(text, n) || n < 1 || n > 1000000)
    return "--max-texture takes a whole number of pixels from 1 to 1000000, not \"" + text + "\"";
  out = static_cast<int>(n);
  return "";
}

// Reads the one descriptor argument shared by verify and inspect.
std::string parse_descriptor_only(const std::string& command, const std::vector<std::string>& args,
                                  std::filesystem::path& descriptor, int* max_texture) {
  ArgWalker w(args);
  bool have = false;
  while (!w.done()) {
    std::string a = w.next(), v, error;
    // inspect passes nullptr for max_texture, so "--max-texture" fails this test there, reaches
    // is_option and is reported as unknown.
    if (a == "--max-texture" && max_texture) {
      if (!w.value(a, v, error)) return error;
      if (auto e = parse_max_texture(v, *max_texture); !e.empty()) return e;
    } else if (is_option(a)) {
      return "unknown option " + a + " for " + command;
    } else if (have) {
      return command + " takes one descriptor, and \"" + a + "\" is a second";
    } else {
      descriptor = a;
      have = true;
    }
  }
  if (!have) return command + " needs the descriptor to read, such as site/packs/north.trvo";
  return "";
}

}  // namespace

bool parse_whole_number(const std::string& text, long long& out, bool allow_negative) {
  // from_chars would accept a leading "-", so the sign is refused here unless the caller allows
  // it. The "+" test only makes plain a form that from_chars refuses as well.
  if (text.empty() || (text[0] == '-' && !allow_negative) || text[0] == '+') return false;
  long long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Comparing end with the end of the text rejects trailing characters: "1.5" stops at the point
  // and "3 " at the space. A number too large for long long comes back with an error code, so it
  // is refused rather than wrapped.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  // Written only on success, so a failed call leaves the caller's number as it was.
  out = v;
  return true;
}

std::string parse_build(const std::vector<std::string>& args, BuildOptions& out) {
  // Starts from the defaults in BuildOptions. An option given twice is not an error: the later
  // value replaces the earlier one.
  BuildOptions o;
  ArgWalker w(args);
  bool have_source = false, have_version = false, have_out = false;
  while (!w.done()) {
    std::string a = w.next(), v, error;
    bool flag = a == "--require-pin" || a == "--dnc-button";
    // Without this test "--require-pin=no" would switch the PIN lock on, because the value would
    // be dropped unread.
    if (flag && w.has_inline_value()) return a + " takes no value";
    if (a == "--require-pin") {
      o.require_pin = true;
    } else if (a == "--dnc-button") {
      o.dnc_button = true;
    } else if (a == "--catalogue" || a == "--dnc" || a == "--password" || a == "--password-file" ||
               a == "--version" || a == "-o" || a == "--output" || a == "--max-texture") {
      // One call fetches the value for the whole group of options, and the chain below then sorts
      // it by name.
      if (!w.value(a, v, error)) return error;
      if (a == "--catalogue") {
        o.catalogue = v;
      } else if (a == "--dnc") {
        o.dnc = v;
      } else if (a == "--password") {
        // Refused here because run_build reads an empty password as no password, and the pack
        // would be written without one.
        if (v.empty()) return "--password is empty; leave it out for a pack without a password";
        o.password = v;
      } else if (a == "--password-file") {
        o.password_file = v;
      } else if (a == "--version") {
        // Accepts 0 to 999999999999999. "-1" and "1.5" fail in parse_whole_number; the comparison
        // runs only after a successful parse has set o.version.
        if (!parse_whole_number(v, o.version) || o.version >= 1000000000000000LL)
          return "--version takes a whole number such as 3, not \"" + v + "\"";
        have_version = true;
      } else if (a == "--max-texture") {
        if (auto e = parse_max_texture(v, o.max_texture); !e.empty()) return e;
      } else {
        o.out = v;
        // The flag records that the option was given; whether its text makes a usable pack name is
        // tested after the loop.
        have_out = true;
      }
    } else if (is_option(a)) {
      return "unknown option " + a + " for build";
    } else if (have_source) {
      return "build takes one folder of images, and \"" + a + "\" is a second";
    } else {
      o.source = a;
      have_source = true;
    }
  }
  // The required parts are checked after the loop, since options and the folder may come in any
  // order.
  if (!have_source) return "build needs the folder of images, such as scans/";
  if (!have_version) return "build needs --version N, the pack's version, such as --version 1";
  if (!have_out) return "build needs -o OUT/NAME, where to write NAME.trvo and NAME.zip";
  if (o.password && o.password_file) return "give --password or --password-file, not both";
  std::string name = o.out.filename().string();
  // Lets the user write the descriptor's name: "site/packs/north.trvo" becomes "site/packs/north".
  // The size test leaves a bare ".trvo" alone, which is then refused further down.
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".trvo") == 0)
    o.out.replace_filename(name.substr(0, name.size() - 5));
  // Read again because the filename may just have changed. A path ending in "/" has an empty
  // filename and is refused by the next test.
  name = o.out.filename().string();
  if (name.empty() || name == "." || name == "..")
    return "-o needs a pack name after the folder, such as site/packs/north";
  // One ending has been cut by now, so "north.trvo.trvo" arrives as "north.trvo" and is refused,
  // as is "north.zip".
  if (name.find(".trvo") != std::string::npos || name.find(".zip") != std::string::npos)
    return "the pack name \"" + name +
           "\" holds \".trvo\" or \".zip\"; the app would look for its archive under another name";
  out = std::move(o);
  return "";
}

std::string parse_verify(const std::vector<std::string>& args, VerifyOptions& out) {
  VerifyOptions o;
  // Passes the address of the default limit, which stays in force unless "--max-texture" replaces
  // it.
  if (auto e = parse_descriptor_only("verify", args, o.descriptor, &o.max_texture); !e.empty())
    return e;
  out = std::move(o);
  return "";
}

std::string parse_inspect(const std::vector<std::string>& args, InspectOptions& out) {
  InspectOptions o;
  if (auto e = parse_descriptor_only("inspect", args, o.descriptor, nullptr); !e.empty()) return e;
  out = std::move(o);
  return "";
}

// A name that is not one of the three commands falls through to the general text, which is how
// main gets it with "".
std::string help_text(const std::string& command) {
  if (command == "build")
    return R"(terravo-pack build SRC_FOLDER --version N -o OUT/NAME [options]

Writes OUT/NAME.trvo (the descriptor) and OUT/NAME.zip (the archive) side by side. Put both
files on a web server in the same folder and give the app the link to NAME.trvo. The examples
write into site/packs/, which "terravo-service --root site" serves as /packs/: the link is then
http://HOST:PORT/packs/north.trvo.

  SRC_FOLDER            the folder of map images (.jpg, .jpeg, .png at its top level; any
                        names, spaces allowed). Only images that become maps go into the archive.
  --version N           the pack's version, a whole number (no fractions such as 1.5; verify
                        refuses them too). Raise it for every new edition:
                        the app offers the pack again whenever the served number differs.
                          --version 4
  -o OUT/NAME           where to write; OUT is created if needed. Keep NAME to letters, digits,
                        "-" and "_" so that the link works everywhere.
                          -o site/packs/north
  --catalogue FILE.csv  the catalogue spreadsheet saved as CSV (UTF-8), with the header row
                          file,title,label,section,search text
                        one row per map. "file" is the image's name in SRC_FOLDER, exactly,
                        case included; "label" is the box label (empty: the map's number within
                        its section); "search text" is matched by the app's search but never
                        shown. Maps keep their order within a section; sections are shown in the
                        order of their first map. A line break in a cell becomes a line break in
                        the app ("#").
                          --catalogue maps.csv
                        Without it every image becomes a map titled by its file name, numbered
                        in name order, in one section "Maps".
  --dnc FILE.csv        Do-Not-Call lists, with the header row
                          file,street,entry,date
                        one row per address; rows go to the map whose file they name, in order.
                          --dnc dnc.csv
  --dnc-button          let the map screen offer the Do-Not-Call button (without it the lists
                        are kept but not shown).
                          --dnc dnc.csv --dnc-button
  --password TEXT       the password users must type before the pack downloads. Only a hash of
                        it is written. Note: a password on the command line is visible to other
                        users of this machine (process list, shell history); prefer
                        --password-file.
                          --password 'our words'
  --password-file FILE  read the password from the first line of FILE.
                          --password-file secret.txt
  --require-pin         make the app demand a PIN lock once the pack is installed.
                          --require-pin
  --max-texture N       refuse images wider or taller than N pixels (default 16384, the
                        largest map the app shows at full detail).
                          --max-texture 8192

Example:
  terravo-pack build scans --catalogue maps.csv --dnc dnc.csv --dnc-button --version 1 \
      --password-file secret.txt -o site/packs/north
)";
  if (command == "verify")
    return R"(terravo-pack verify FILE.trvo [--max-texture N]

Reads a descriptor and its archive twin (the same name with its final ".trvo" replaced by
".zip") and lists every problem a user would meet in the app: missing or malformed keys, a
version that is not a whole number, a catalogue without rows, catalogue rows whose file is not a
map image at the archive's top level (case included), an archive without any map image there,
archive files no row names, rows not grouped by section, sections without maps, images that do
not decode or are larger than N pixels a side (default 16384), an archive the app would refuse
to unpack. Exits with 0 only when the pack is sound.

Example:
  terravo-pack verify site/packs/north.trvo
)";
  if (command == "inspect")
    return R"(terravo-pack inspect FILE.trvo

Prints a descriptor readably: its settings, its sections and every map with its label, title,
file, search text and Do-Not-Call list. A password shows only as "set" or "not set".

Example:
  terravo-pack inspect site/packs/north.trvo
)";
  return R"(terravo-pack: makes, checks and prints Terravo map packs.

  terravo-pack build SRC_FOLDER --version N -o OUT/NAME [--catalogue maps.csv] [--dnc dnc.csv]
                     [--password TEXT | --password-file FILE] [--require-pin] [--dnc-button]
  terravo-pack verify OUT/NAME.trvo
  terravo-pack inspect OUT/NAME.trvo

"terravo-pack help COMMAND" or "terravo-pack COMMAND --help" explains each option with an
example. The guide docs/packs.md goes from a folder of scans to a link that works in the app.
"terravo-pack --version" prints the tool's version.

Exit status: 0 done (verify: the pack is sound), 1 a failure (verify: the pack has problems),
2 a wrong command line.

Example:
  terravo-pack build scans --catalogue maps.csv --version 1 -o site/packs/north
  terravo-pack verify site/packs/north.trvo
)";
}
