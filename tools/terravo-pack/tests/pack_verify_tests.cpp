/*
 * Breaks a sound pack in one way at a time and checks that verification names the problem. The
 * pack is built once, and each test gets its parts as a copy in memory, changes them and writes
 * them to a folder of its own. Every broken pack is then judged twice, by calling the verifier
 * directly and by running the built tool, so both the kind of problem and the printed words are
 * covered. The tests at the end use packs that must pass, some with warnings, which shows that the
 * taking apart and writing back adds no fault.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "core/pack_link.h"
#include "descriptor.h"
#include "pack_build.h"
#include "pack_fixture.h"
#include "pack_verify.h"
#include "pack_zip.h"

namespace fs = std::filesystem;
using Kind = PackProblem::Kind;

namespace {

// A pack taken apart: its descriptor's keys (or a raw text in their place) and its archive's
// entries, to be broken and written back.
struct PackParts {
  KeyValueMap keys;
  std::string raw_descriptor;  // written instead of `keys` when not empty
  // Name and bytes of each archive entry, in archive order. The names are free text here, so a
  // case can use one that would be no good as a file name.
  std::vector<std::pair<std::string, std::string>> entries;
  // When false no archive is written at all, whatever the fields below say.
  bool archive = true;
  std::string raw_archive;  // written instead of the entries when not empty
  std::string descriptor_name = "north.trvo";
  std::string archive_name;  // the descriptor's archive twin when empty

  // Parses the table afresh on each call and returns a copy, so changes count only after
  // `set_table`. A key that has been removed makes `at` throw.
  Table table(const char* key) const {
    Table t;
    table_read(cell_text(keys.at(key)), t);
    return t;
  }
  void set_table(const char* key, const Table& t) { keys[key] = table_write(t); }
  // Returns a reference, so a case can shorten or replace the bytes in place.
  std::string& entry(const std::string& name) {
    for (auto& e : entries)
      if (e.first == name) return e.second;
    // A misspelt name ends the test with an error; otherwise the case would run on an unbroken
    // pack.
    throw std::runtime_error("no entry " + name);
  }
};

// One sound pack, built once from the fixture folder; each case breaks a copy.
class PackUnderTest {
 public:
  // The static is made on the first call and shared by all later ones, so the cost of a full build
  // is paid once per run of the program.
  static const PackUnderTest& get() {
    static PackUnderTest pack;
    return pack;
  }
  // Reads both files from disk on each call, so what one case breaks cannot reach the next.
  PackParts parts() const {
    PackParts p;
    EXPECT_TRUE(map_read(read_file(dir_ / "north.trvo"), p.keys));
    ZipReader zip;
    std::string error;
    EXPECT_TRUE(zip.open(dir_ / "north.zip", error)) << error;
    for (const auto& n : zip.names()) {
      std::string bytes;
      EXPECT_TRUE(zip.read(n, 1 << 24, bytes, error)) << error;
      p.entries.emplace_back(n, bytes);
    }
    return p;
  }

 private:
  TempDir tmp_;
  // Must stay below `tmp_`: members are initialised in the order they are declared, and this path
  // is derived from the folder.
  fs::path dir_ = tmp_ / "built";

  PackUnderTest() {
    ScanFolder f = make_scan_folder(tmp_.path());
    BuildOptions o;
    o.source = f.scans;
    o.catalogue = f.catalogue;
    o.dnc = f.dnc;
    o.version = 3;
    o.password = "pass";
    o.dnc_button = true;
    o.out = dir_ / "north";
    std::ostringstream out, err;
    // A failed build throws with the builder's own messages, since no case can say anything useful
    // without a sound pack to start from.
    if (run_build(o, out, err) != 0) throw std::runtime_error(err.str());
  }
};

// Writes the descriptor, then the archive unless the case leaves it out, and returns the
// descriptor's path. Raw texts win over the structured parts, which lets a case write files that
// the normal writers would never produce.
fs::path write_pack(const PackParts& p, const fs::path& dir) {
  fs::path trvo = dir / p.descriptor_name;
  write_file(trvo, p.raw_descriptor.empty() ? map_write(p.keys) : p.raw_descriptor);
  if (!p.archive) return trvo;
  // Without a name of its own the archive gets the one derived from the descriptor, so renaming
  // the descriptor alone still keeps the two together.
  fs::path zip = dir / (p.archive_name.empty() ? archive_twin(p.descriptor_name) : p.archive_name);
  if (!p.raw_archive.empty()) {
    write_file(zip, p.raw_archive);
    return trvo;
  }
  std::vector<ZipInput> inputs;
  for (std::size_t i = 0; i < p.entries.size(); ++i) {
    // The zip writer takes its data from files, so each entry is first saved under its number. Its
    // real name goes only into the archive; "../evil.jpg" or "maps/Market Square.png" therefore
    // never becomes a path on disk here.
    fs::path source = dir / "entries" / std::to_string(i);
    write_file(source, p.entries[i].second);
    inputs.push_back({p.entries[i].first, source});
  }
  std::string error;
  if (!write_zip(zip, inputs, error)) throw std::runtime_error(error);
  return trvo;
}

struct BrokenPack {
  std::string name;
  // Changes the parts in place, before anything is written.
  std::function<void(PackParts&)> breaks;
  // The kind that must be among the reported problems. Others may be there too, since one change
  // can break several rules.
  Kind kind;
  std::string says;  // what `terravo-pack verify` prints about it
};

// Failures name the case, not its bytes.
void PrintTo(const BrokenPack& c, std::ostream* os) { *os << c.name; }

// Tables are kept as text in the descriptor, so changing one cell means parsing, setting and
// writing the whole table back.
void set_cell(PackParts& p, const char* key, int col, int row, Cell value) {
  Table t = p.table(key);
  t.set(col, row, std::move(value));
  p.set_table(key, t);
}

// Rows and columns given to `set_cell` count from 0, while the messages count maps from 1: row 1
// is "map 2".
std::vector<BrokenPack> broken_packs() {
  std::vector<BrokenPack> cases;
  for (const auto& k : descriptor_keys) {
    // Copied into a string that the lambda captures by value, because the lambda runs long after
    // this loop has ended.
    std::string name = k.name;
    cases.push_back({"missing_" + name, [name](PackParts& p) { p.keys.erase(name); },
                     Kind::missing_key, "the key \"" + name + "\" is missing"});
  }
  auto add = [&](std::string name, std::function<void(PackParts&)> f, Kind kind, std::string says) {
    cases.push_back({std::move(name), std::move(f), kind, std::move(says)});
  };
  add(
      "not_a_descriptor", [](PackParts& p) { p.raw_descriptor = "-1"; }, Kind::not_a_descriptor,
      "is not a key-value map");
  add(
      "name_in_capitals", [](PackParts& p) { p.descriptor_name = "north.TRVO"; },
      Kind::descriptor_name, "does not end in \".trvo\"");
  add(
      "pin_flag_not_0_or_1", [](PackParts& p) { p.keys["mandatory_pin"] = 2.0; }, Kind::bad_key,
      "\"mandatory_pin\" is 2; it must be 0 or 1");
  // The count is right but its type is wrong: a text "4" is not accepted for the number 4.
  add(
      "maps_as_text", [](PackParts& p) { p.keys["maps"] = std::string("4"); }, Kind::bad_key,
      "the key \"maps\" must hold a number");
  add(
      "no_maps", [](PackParts& p) { p.keys["maps"] = 0.0; }, Kind::bad_key,
      "No maps found in .trvo file");
  add(
      "maps_count_differs", [](PackParts& p) { p.keys["maps"] = 9.0; }, Kind::maps_count,
      "\"maps\" says 9 but the catalogue has 4 maps");
  add(
      "catalogue_not_a_table",
      [](PackParts& p) { p.keys["trvo_dsGridToRead"] = std::string("1,2,3"); }, Kind::bad_table,
      "\"trvo_dsGridToRead\" does not hold a table");
  add(
      "catalogue_of_10_columns",
      [](PackParts& p) {
        // Only the last column goes; the rows and the other cells stay, so the width is what the
        // message must name.
        Table t = p.table("trvo_dsGridToRead");
        t.resize(10, t.height());
        p.set_table("trvo_dsGridToRead", t);
      },
      Kind::bad_table, "\"trvo_dsGridToRead\" has 10 columns; it must have 11");
  add(
      "archive_size_wrong", [](PackParts& p) { p.keys["zipFileSize"] = 5000.0; }, Kind::zip_size,
      "\"zipFileSize\" says 5000 kB but \"north.zip\" is ");
  add(
      "password_hash_malformed",
      [](PackParts& p) { p.keys["map_password_text"] = std::string("$argon2id$v=19$broken"); },
      Kind::bad_password_hash, "the password hash is malformed");
  add(
      "no_archive", [](PackParts& p) { p.archive = false; }, Kind::missing_archive,
      "the archive \"north.zip\" is not beside the descriptor");
  add(
      "archive_not_a_zip", [](PackParts& p) { p.raw_archive = "PK but not really"; },
      Kind::archive_refused, "north.zip");
  add(
      "archive_without_map_images",
      [](PackParts& p) {
        // The archive itself can be read, but its one entry has no image extension.
        p.entries = {{"readme.txt", "edition 2"}};
      },
      Kind::no_map_images,
      "\"north.zip\" holds no map image (.jpg, .jpeg or .png) at its top level");
  add(
      "map_file_is_no_image",
      [](PackParts& p) {
        // Renames the entry and the catalogue row together, so the names still agree and only the
        // extension is wrong.
        for (auto& e : p.entries)
          if (e.first == "Market Square.png") e.first = "Market Square.gif";
        for (int r = 0; r < 4; ++r)
          if (p.table("trvo_dsGridToRead").text(8, r) == "Market Square.png")
            set_cell(p, "trvo_dsGridToRead", 8, r, std::string("Market Square.gif"));
      },
      Kind::file_not_in_archive,
      "the file \"Market Square.gif\" is not at the top level of \"north.zip\" as a map image");
  add(
      "catalogue_without_rows",
      [](PackParts& p) {
        // Takes the rows away and keeps the 11 columns, so this is still a table of the right
        // width.
        Table t = p.table("trvo_dsGridToRead");
        t.resize(t.width(), 0);
        p.set_table("trvo_dsGridToRead", t);
      },
      Kind::bad_table, "has no rows; the app refuses the pack (\"No maps found in .trvo file\")");
  add(
      "version_with_a_fraction", [](PackParts& p) { p.keys["version"] = 1.4; }, Kind::bad_key,
      "\"version\" is 1.4; versions are whole numbers");
  add(
      "twin_of_the_first_extension",
      [](PackParts& p) {
        // The archive's name must come from replacing the last extension: "north.trvo.trvo"
        // belongs to "north.trvo.zip". Here the first one was replaced, giving "north.zip.trvo",
        // so the archive counts as missing.
        p.descriptor_name = "north.trvo.trvo";
        p.archive_name = "north.zip.trvo";
      },
      Kind::missing_archive, "the archive \"north.trvo.zip\" is not beside the descriptor");
  add(
      "archive_entry_leaves_the_folder",
      [](PackParts& p) { p.entries.emplace_back("../evil.jpg", make_jpeg(8, 8, 1)); },
      Kind::archive_refused, "the app would refuse to unpack \"north.zip\"");
  add(
      "row_without_file",
      [](PackParts& p) { set_cell(p, "trvo_dsGridToRead", 8, 1, std::string()); },
      Kind::row_without_file, "map 2 (\"North Hill South\") names no file");
  add(
      "file_in_other_case",
      [](PackParts& p) { set_cell(p, "trvo_dsGridToRead", 8, 0, std::string("north hill 1.jpg")); },
      Kind::file_not_in_archive,
      "map 1 (\"North Hill\"): the file \"north hill 1.jpg\" is not at the top level of "
      "\"north.zip\"; there is \"North Hill 1.jpg\" (names must match exactly, case included)");
  add(
      "file_inside_a_folder",
      [](PackParts& p) {
        // The catalogue keeps the bare file name while the entry moves into a folder, which is
        // reported as its own kind and not just as a missing file.
        for (auto& e : p.entries)
          if (e.first == "Market Square.png") e.first = "maps/Market Square.png";
      },
      Kind::file_in_folder,
      "\"maps/Market Square.png\" inside a folder; the app unpacks it but never shows it");
  add(
      "file_no_row_names", [](PackParts& p) { p.entries.emplace_back("Extra.jpg", "x"); },
      Kind::unnamed_file, "the archive holds \"Extra.jpg\", which no map names");
  add(
      "same_file_twice",
      [](PackParts& p) { set_cell(p, "trvo_dsGridToRead", 8, 1, std::string("North Hill 1.jpg")); },
      Kind::duplicate_file, "map 2 (\"North Hill South\") names \"North Hill 1.jpg\" like map 1");
  add(
      "rows_not_grouped",
      [](PackParts& p) {
        // Swaps rows 1 and 2, so the sections run North, Centre, North, Centre. The third map is
        // then a "North" map after a "Centre" one. `swapped` is a second copy because each row is
        // read from the original while the other is overwritten.
        Table t = p.table("trvo_dsGridToRead"), swapped = t;
        for (int c = 0; c < 11; ++c) {
          swapped.set(c, 1, t.get(c, 2));
          swapped.set(c, 2, t.get(c, 1));
        }
        p.set_table("trvo_dsGridToRead", swapped);
      },
      Kind::rows_not_grouped,
      "map 3 (\"North Hill South\") of section \"North\" comes after maps of section \"Centre\"");
  add(
      "section_not_in_table",
      [](PackParts& p) { set_cell(p, "trvo_dsGridToRead", 9, 3, std::string("West")); },
      Kind::section_not_in_table,
      "map 4 (\"Old Town#East\") is in the section \"West\", which the section table does not "
      "have");
  add(
      "section_without_maps",
      [](PackParts& p) {
        // The added section says 0 maps, which agrees with the catalogue; a section that nobody
        // can open a map in is still a problem.
        Table s = p.table("sectionGrid");
        s.resize(2, 3);
        s.set(0, 2, std::string("South"));
        s.set(1, 2, 0.0);
        p.set_table("sectionGrid", s);
      },
      Kind::empty_section, "the section \"South\" has no maps");
  // Row 1 of the section table was "Centre", so the "Centre" maps lose their section as well; the
  // case asks only that the duplicate is among the problems.
  add(
      "section_twice", [](PackParts& p) { set_cell(p, "sectionGrid", 0, 1, std::string("North")); },
      Kind::duplicate_section, "the section table names \"North\" twice");
  add(
      "dnc_list_not_a_table",
      [](PackParts& p) { set_cell(p, "trvo_dsGridToRead", 6, 0, std::string("Oak Road, 12")); },
      Kind::bad_dnc_list, "map 1 (\"North Hill\"): the Do-Not-Call list (column 6) is not a table");
  add(
      "image_cut_short",
      [](PackParts& p) {
        std::string& jpeg = p.entry("North Hill 2.jpg");
        jpeg.resize(jpeg.size() / 2);
      },
      Kind::image_not_decoded, "\"North Hill 2.jpg\": the image does not decode");
  add(
      "png_cut_short",
      [](PackParts& p) {
        // The closing IEND chunk of a PNG is 12 bytes long, so cutting 30 also removes 18 bytes
        // before it.
        std::string& png = p.entry("Market Square.png");
        png.resize(png.size() - 30);
      },
      Kind::image_not_decoded, "\"Market Square.png\": the image does not decode");
  add(
      "not_an_image", [](PackParts& p) { p.entry("Market Square.png") = "hello"; },
      Kind::image_not_decoded, "\"Market Square.png\": not a JPEG or PNG image");
  // One pixel over the limit of 16384 in width; a height of 4 keeps the picture small.
  add(
      "image_wider_than_the_largest_texture",
      [](PackParts& p) { p.entry("Market Square.png") = make_png(16385, 4, 9); },
      Kind::image_too_large,
      "the image is 16385 x 4 pixels; the app shows at most 16384 pixels a side");
  return cases;
}

class BrokenPacks : public testing::TestWithParam<BrokenPack> {};

// Both routes must agree: the report holds the expected kind, and the tool exits with 1 and prints
// the expected words.
TEST_P(BrokenPacks, VerifyNamesTheProblem) {
  const BrokenPack& c = GetParam();
  PackParts parts = PackUnderTest::get().parts();
  c.breaks(parts);
  TempDir dir;
  fs::path trvo = write_pack(parts, dir.path());

  VerifyReport report = verify_pack(trvo);
  EXPECT_FALSE(report.sound());
  EXPECT_TRUE(report.has(c.kind)) << "no " << problem_kind_name(c.kind) << " among "
                                  << report.problems.size() << " problems";

  ToolRun run = run_tool({"verify", trvo.string()});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  // The word "sound" is how the tool announces success, so no problem message may contain it
  // either.
  EXPECT_EQ(run.output.find("sound"), std::string::npos) << run.output;
}

// The case names become test names, so each must be unique and hold only letters, digits and
// underscores. That includes the "missing_" names made from the descriptor's keys.
INSTANTIATE_TEST_SUITE_P(Pack, BrokenPacks, testing::ValuesIn(broken_packs()),
                         [](const testing::TestParamInfo<BrokenPack>& p) { return p.param.name; });

// The control for the broken cases: if taking apart and writing back caused a problem by itself,
// it would show here with nothing changed.
TEST(SoundPacks, RebuiltFromItsPartsThePackIsSound) {
  TempDir dir;
  fs::path trvo = write_pack(PackUnderTest::get().parts(), dir.path());
  VerifyReport report = verify_pack(trvo);
  // What is streamed is evaluated only when the check fails, so `front()` is not called on the
  // empty list of a sound pack.
  EXPECT_TRUE(report.sound()) << report.problems.front().message;
  EXPECT_TRUE(report.warnings.empty());
  EXPECT_EQ(report.maps, 4);
  EXPECT_EQ(report.sections, 2);
}

// The counterpart of `twin_of_the_first_extension`: same descriptor name, but with the archive
// name that belongs to it.
TEST(SoundPacks, TheTwinReplacesTheFinalExtension) {
  PackParts parts = PackUnderTest::get().parts();
  parts.descriptor_name = "north.trvo.trvo";
  parts.archive_name = "north.trvo.zip";
  TempDir dir;
  ToolRun run = run_tool({"verify", write_pack(parts, dir.path()).string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
}

// A password that is not a hash is accepted with a warning and exit code 0. The warning must not
// repeat the password.
TEST(SoundPacks, PlainTextPasswordWorksButIsWarnedAbout) {
  PackParts parts = PackUnderTest::get().parts();
  parts.keys["map_password_text"] = std::string("letmein");
  TempDir dir;
  ToolRun run = run_tool({"verify", write_pack(parts, dir.path()).string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("warning: the password is stored as plain text"), std::string::npos);
  EXPECT_EQ(run.output.find("letmein"), std::string::npos) << run.output;
}

// The pack still carries its Do-Not-Call lists while the button is off, which is a warning and
// leaves the pack sound.
TEST(SoundPacks, ListsWithoutTheButtonAreWarnedAbout) {
  PackParts parts = PackUnderTest::get().parts();
  parts.keys["displayDNCbutton"] = 0.0;
  TempDir dir;
  VerifyReport report = verify_pack(write_pack(parts, dir.path()));
  EXPECT_TRUE(report.sound());
  // ASSERT, because the next check reads element 0. The exact count also shows that nothing else
  // is warned about.
  ASSERT_EQ(report.warnings.size(), 1u);
  EXPECT_NE(report.warnings[0].find("never shows them"), std::string::npos);
}

}  // namespace
