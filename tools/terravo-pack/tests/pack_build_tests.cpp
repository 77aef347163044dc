/*
 * Builds packs in process from a scan folder made afresh for each test, then reads the written
 * files back and compares them with hand-written expectations. Most tests take the full options,
 * switch off or change what they are about, run the builder, and look at its exit code, its
 * messages and the .trvo and .zip it left. Reading back goes through the same map, table and zip
 * readers as other code, so a test sees cells and entries, not raw bytes. Faulty sources must end
 * with exit code 1 and a message that says where the fault is. The last tests cover the option
 * parser alone, without touching the disk.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "descriptor.h"
#include "pack_build.h"
#include "pack_fixture.h"
#include "pack_options.h"
#include "pack_sources.h"
#include "pack_zip.h"
#include "platform/password_hash.h"

namespace fs = std::filesystem;

namespace {

// The exit code starts at -1, so a result that was never filled in cannot pass for a success (0)
// or for a refusal (1).
struct Built {
  int exit_code = -1;
  std::string out, err;
};

// Keeps the two streams apart so that a test can ask for a warning in `err` after a build that
// succeeded. Callers add `<< b.err` to their checks, which puts the builder's own words into the
// failure report.
Built build(const BuildOptions& o) {
  std::ostringstream out, err;
  Built b;
  b.exit_code = run_build(o, out, err);
  b.out = out.str();
  b.err = err.str();
  return b;
}

// The fullest build: catalogue, Do-Not-Call list, password, PIN and button all on. Tests start
// from here and reset what they do not want, so a new option set here reaches nearly every build
// in these tests.
BuildOptions options_for(const ScanFolder& f, const fs::path& out) {
  BuildOptions o;
  o.source = f.scans;
  o.catalogue = f.catalogue;
  o.dnc = f.dnc;
  o.version = 7;
  o.password = "open sesame";
  o.require_pin = true;
  o.dnc_button = true;
  o.out = out;
  return o;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
// function that returns one. When the descriptor cannot be read the test is marked failed but goes
// on with whatever `d` holds.
KeyValueMap read_descriptor_file(const fs::path& trvo) {
  KeyValueMap d;
  EXPECT_TRUE(map_read(read_file(trvo), d));
  return d;
}

// Descriptor tables are stored as text inside a cell, so this takes two steps: find a text cell,
// then parse the text. `name` is streamed into both checks to tell which table failed.
Table table_of(const KeyValueMap& d, const char* name) {
  Table t;
  auto it = d.find(name);
  EXPECT_TRUE(it != d.end() && cell_is_text(it->second)) << name;
  // Asked again because EXPECT does not stop the function, and dereferencing `end()` for a missing
  // key would be undefined.
  if (it != d.end()) {
    EXPECT_TRUE(table_read(cell_text(it->second), t)) << name;
  }
  return t;
}

// Gives the text form of a Do-Not-Call list as it sits in a catalogue cell. Each row must bring at
// least three cells, street, entry and date in that order; `rows[r][c]` is not checked, so an
// empty date has to be written as "".
std::string dnc(std::vector<std::vector<std::string>> rows) {
  Table t(3, static_cast<int>(rows.size()));
  for (int r = 0; r < t.height(); ++r)
    for (int c = 0; c < 3; ++c) t.set(c, r, rows[r][c]);
  return table_write(t);
}

// The catalogue the fixture's spreadsheets describe, written out cell by cell: "North" first (the
// section of the first row) with both of its maps, then "Centre"; empty labels are the map's
// number within its section; line breaks become "#" in shown texts and spaces in search text.
Table expected_catalogue() {
  struct Row {
    std::string search, label, dnc_list, title, file, section;
  } rows[] = {
      {"hill, farm", "1",
       dnc({{"Oak Road", "12, ground floor", "07/02/17"}, {"Oak Road", "30#flat 2", "01/03/18"}}),
       "North Hill", "North Hill 1.jpg", "North"},
      {"", "2", "", "North Hill South", "North Hill 2.jpg", "North"},
      {"the \"old\" market", "1", "", "Market, Square", "Market Square.png", "Centre"},
      {"river bridge", "E1", dnc({{"Quay", "4", ""}}), "Old Town#East", "east, old town.jpg",
       "Centre"},
  };
  // The table is 11 columns wide, and `set` and `get` take the column first, then the row.
  Table t(11, 4);
  for (int r = 0; r < 4; ++r) {
    // Columns without data hold an empty text. They are set explicitly because the test compares
    // every cell, and the expected value must not rest on what a new table contains.
    for (int c : {0, 1, 2, 4}) t.set(c, r, std::string());
    t.set(3, r, rows[r].search);
    t.set(5, r, rows[r].label);
    t.set(6, r, rows[r].dnc_list);
    t.set(7, r, rows[r].title);
    t.set(8, r, rows[r].file);
    t.set(9, r, rows[r].section);
    // This column holds a number, unlike the texts around it; a text "1" would be a different
    // cell.
    t.set(10, r, 1.0);
  }
  return t;
}

// Compares the whole descriptor: the exact set of keys, each plain value, both tables cell by
// cell, and one table nested inside a catalogue cell.
TEST(PackBuild, DescriptorReadBackByTheAppGivesTheCatalogueSectionsAndEveryKey) {
  TempDir dir;
  ScanFolder f = make_scan_folder(dir.path());
  Built b = build(options_for(f, dir / "out/north"));
  ASSERT_EQ(b.exit_code, 0) << b.err;

  KeyValueMap d = read_descriptor_file(dir / "out/north.trvo");
  std::vector<std::string> keys;
  // Collects the keys in the map's own order and compares the full list, so an extra key fails the
  // test just as a missing one does.
  for (auto& [k, v] : d) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"displayDNCbutton", "mandatory_pin",
                                            "map_password_text", "maps", "sectionGrid",
                                            "trvo_dsGridToRead", "version", "zipFileSize"}));
  EXPECT_EQ(d["mandatory_pin"], Cell(1.0));
  EXPECT_EQ(d["displayDNCbutton"], Cell(1.0));
  EXPECT_EQ(d["maps"], Cell(4.0));
  EXPECT_EQ(d["version"], Cell(7.0));
  auto zip_bytes = fs::file_size(dir / "out/north.zip");
  // The size is in units of 1000 bytes, rounded up: 12000 bytes give (12000 + 999) / 1000 = 12,
  // and 12001 bytes give 13.
  EXPECT_EQ(d["zipFileSize"], Cell(static_cast<double>((zip_bytes + 999) / 1000)));

  Table catalogue = table_of(d, "trvo_dsGridToRead");
  Table expected = expected_catalogue();
  // Stops here when the row counts differ, since the loop below would otherwise ask for rows the
  // catalogue does not have.
  ASSERT_EQ(catalogue.height(), expected.height());
  for (int r = 0; r < expected.height(); ++r)
    for (int c = 0; c < 11; ++c)
      EXPECT_EQ(catalogue.get(c, r), expected.get(c, r)) << "column " << c << ", row " << r;
  // The loop above names the exact cell that differs; this catches what the loop cannot see, such
  // as a catalogue with more than 11 columns.
  EXPECT_EQ(catalogue, expected);

  Table sections = table_of(d, "sectionGrid");
  Table expected_sections(2, 2);
  expected_sections.set(0, 0, std::string("North"));
  expected_sections.set(1, 0, 2.0);
  expected_sections.set(0, 1, std::string("Centre"));
  expected_sections.set(1, 1, 2.0);
  EXPECT_EQ(sections, expected_sections);

  // The Do-Not-Call cell reads back as the 3-column table the map's panel reads.
  Table list;
  ASSERT_TRUE(table_read(catalogue.text(6, 0), list));
  EXPECT_EQ(list.width(), 3);
  // Column 1 of row 1 is the entry of the second line, where the spreadsheet's line break has
  // become "#".
  EXPECT_EQ(list.text(1, 1), "30#flat 2");
}

// Takes the password from a file and checks that neither the descriptor nor the messages contain
// it, while the stored hash still accepts it.
TEST(PackBuild, PasswordIsStoredOnlyAsAnArgon2idHash) {
  TempDir dir;
  ScanFolder f = make_scan_folder(dir.path());
  BuildOptions o = options_for(f, dir / "p");
  // Clears the password set by `options_for`, so that the file is the only source left.
  o.password.reset();
  // The first line ends in CRLF and a second line follows. The password must be the first line
  // alone, without its carriage return.
  write_file(dir / "secret.txt", "our words\r\nsecond line\n");
  o.password_file = dir / "secret.txt";
  Built b = build(o);
  ASSERT_EQ(b.exit_code, 0) << b.err;
  std::string text = read_file(dir / "p.trvo");
  EXPECT_EQ(text.find("our words"), std::string::npos);
  EXPECT_EQ((b.out + b.err).find("our words"), std::string::npos);
  KeyValueMap d = read_descriptor_file(dir / "p.trvo");
  std::string hash = cell_text(d["map_password_text"]);
  // `rfind` with position 0 can only match at the very start, so this is a test for the prefix.
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
  EXPECT_TRUE(password::verify(hash, "our words"));
  EXPECT_FALSE(password::verify(hash, "Our words"));
  // Fails if the builder hashed the line with its "\r" still attached, a password nobody could
  // type.
  EXPECT_FALSE(password::verify(hash, "our words\r"));
}

// The reverse of the full build: with password, PIN and button off, the password key holds an
// empty text and both flags hold the number 0.
TEST(PackBuild, OpenPackHasAnEmptyPasswordAndNoPin) {
  TempDir dir;
  ScanFolder f = make_scan_folder(dir.path());
  BuildOptions o = options_for(f, dir / "open");
  o.password.reset();
  o.require_pin = false;
  o.dnc_button = false;
  Built b = build(o);
  ASSERT_EQ(b.exit_code, 0) << b.err;
  KeyValueMap d = read_descriptor_file(dir / "open.trvo");
  EXPECT_EQ(d["map_password_text"], Cell(std::string()));
  EXPECT_EQ(d["mandatory_pin"], Cell(0.0));
  EXPECT_EQ(d["displayDNCbutton"], Cell(0.0));
  // The Do-Not-Call spreadsheet is still given here while the button is off. That is worth a
  // warning on `err`, not a failure, so the exit code stays 0.
  EXPECT_NE(b.err.find("only in a pack built with --dnc-button"), std::string::npos) << b.err;
}

// The catalogue decides what goes into the archive: four of the five scans have a row, and those
// four must come out byte for byte as they were in the folder.
TEST(PackBuild, ArchiveHoldsTheCataloguedImagesStoredAsTheyAre) {
  TempDir dir;
  ScanFolder f = make_scan_folder(dir.path());
  Built b = build(options_for(f, dir / "north"));
  ASSERT_EQ(b.exit_code, 0) << b.err;
  ZipReader zip;
  std::string error;
  ASSERT_TRUE(zip.open(dir / "north.zip", error)) << error;
  std::vector<std::string> names = zip.names();
  // Sorted so that the test does not depend on the order of the entries in the archive. Byte order
  // puts "east, old town.jpg" last, after the capitals.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Market Square.png", "North Hill 1.jpg",
                                             "North Hill 2.jpg", "east, old town.jpg"}));
  std::uintmax_t images = 0;
  for (const auto& n : names) {
    std::string bytes;
    ASSERT_TRUE(zip.read(n, 1 << 24, bytes, error)) << error;
    EXPECT_EQ(bytes, read_file(f.scans / n)) << n;
    images += bytes.size();
  }
  // Stored entries: the archive is the images plus headers, never smaller.
  EXPECT_GE(fs::file_size(dir / "north.zip"), images);
  // The fifth scan is left out of the archive, which the author is told about while the build
  // still succeeds.
  EXPECT_NE(b.err.find("\"Blank.png\" has no row in the catalogue"), std::string::npos) << b.err;
}

// Without a catalogue each image in the folder becomes a map: its file name is both title and
// file, and all of them share one section called "Maps".
TEST(PackBuild, PlainFolderBecomesMapsTitledByNameInNameOrder) {
  TempDir dir;
  ScanFolder f = make_scan_folder(dir.path());
  BuildOptions o = options_for(f, dir / "plain");
  // Both spreadsheets are dropped, so no cell of the expected table comes from the author; column
  // 6, the Do-Not-Call list, is empty throughout.
  o.catalogue.reset();
  o.dnc.reset();
  Built b = build(o);
  ASSERT_EQ(b.exit_code, 0) << b.err;
  KeyValueMap d = read_descriptor_file(dir / "plain.trvo");
  Table t = table_of(d, "trvo_dsGridToRead");
  // Byte order: capitals before lower case, as the app sorts the files of a plain archive.
  std::vector<std::string> names = {"Blank.png", "Market Square.png", "North Hill 1.jpg",
                                    "North Hill 2.jpg", "east, old town.jpg"};
  ASSERT_EQ(t.height(), 5);
  for (int r = 0; r < 5; ++r) {
    // Labels here are numbers, 1.0 to 5.0, while a catalogue build stores them as texts such as
    // "1" or "E1".
    EXPECT_EQ(t.get(5, r), Cell(static_cast<double>(r + 1)));
    EXPECT_EQ(t.get(7, r), Cell(names[r]));
    EXPECT_EQ(t.get(8, r), Cell(names[r]));
    EXPECT_EQ(t.get(9, r), Cell(std::string("Maps")));
    EXPECT_EQ(t.get(6, r), Cell(std::string()));
  }
  Table s = table_of(d, "sectionGrid");
  EXPECT_EQ(s.height(), 1);
  EXPECT_EQ(s.text(0, 0), "Maps");
  EXPECT_EQ(s.get(1, 0), Cell(5.0));
  // A stray file is only reported and skipped in a plain build. Named in a catalogue, the same
  // file stops the build, as the case `not_an_image_file` shows.
  EXPECT_NE(b.err.find("\"notes.txt\" is not a .jpg, .jpeg or .png image"), std::string::npos);
}

// Faults in the author's sources: each message names the spreadsheet line and column, and
// nothing is written.
struct SourceFaultCase {
  // Also becomes the gtest name of the case, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::string catalogue;  // "" keeps the fixture's
  std::string dnc;        // "" keeps the fixture's
  // A part of the expected message, looked for anywhere in `err`.
  const char* says;
};

// Failures name the case, not its bytes.
void PrintTo(const SourceFaultCase& c, std::ostream* os) { *os << c.name; }

class PackBuildRefuses : public testing::TestWithParam<SourceFaultCase> {};

// Writes the faulty spreadsheet over the fixture's own and runs the full build, so the only thing
// wrong is what the case brings.
TEST_P(PackBuildRefuses, NamesTheLineAndColumn) {
  const SourceFaultCase& c = GetParam();
  TempDir dir;
  ScanFolder f = make_scan_folder(dir.path());
  if (!c.catalogue.empty()) write_file(f.catalogue, c.catalogue);
  if (!c.dnc.empty()) write_file(f.dnc, c.dnc);
  Built b = build(options_for(f, dir / "out/north"));
  EXPECT_EQ(b.exit_code, 1);
  EXPECT_NE(b.err.find(c.says), std::string::npos) << b.err;
  // Both files are checked, because a descriptor without its archive, or the other way round,
  // would be half a pack.
  EXPECT_FALSE(fs::exists(dir / "out/north.trvo"));
  EXPECT_FALSE(fs::exists(dir / "out/north.zip"));
}

const std::string catalogue_header = "file,title,label,section,search text\n";

INSTANTIATE_TEST_SUITE_P(
    Pack, PackBuildRefuses,
    testing::Values(
        SourceFaultCase{"unknown_file",
                        catalogue_header + "North Hill 1.jpg,A,,N,\nmissing.jpg,B,,N,\n", "",
                        "maps.csv line 3, column 1 (file): no image \"missing.jpg\" in the folder"},
        SourceFaultCase{"file_in_other_case", catalogue_header + "north hill 1.JPG,A,,N,\n", "",
                        "maps.csv line 2, column 1 (file): no image \"north hill 1.JPG\" in the "
                        "folder, but there is \"North Hill 1.jpg\""},
        SourceFaultCase{"not_an_image_file", catalogue_header + "notes.txt,A,,N,\n", "",
                        "line 2, column 1 (file): \"notes.txt\" is not a .jpg"},
        SourceFaultCase{
            "same_file_twice",
            catalogue_header + "Blank.png,A,,N,\n\"multi\nline\",x,,N,\nBlank.png,B,,N,\n", "",
            "maps.csv line 5, column 1 (file): \"Blank.png\" is already the map of "
            "line 2"},
        SourceFaultCase{"empty_title_after_a_quoted_line_break",
                        catalogue_header + "Blank.png,\"two\nlines\",,N,\nNorth Hill 1.jpg,,,N,\n",
                        "", "maps.csv line 4, column 2 (title): the title is empty"},
        SourceFaultCase{"empty_section", catalogue_header + "Blank.png,A,1,,\n", "",
                        "maps.csv line 2, column 4 (section): the section is empty"},
        SourceFaultCase{"short_row", catalogue_header + "Blank.png,A,1\n", "",
                        "maps.csv line 2: the row has 3 columns; 5 belong here"},
        SourceFaultCase{"header_missing", "Blank.png,A,1,N,\n", "",
                        "maps.csv line 1, column 1 (file): the header says \"Blank.png\""},
        SourceFaultCase{"semicolons", "file;title;label;section;search text\n", "",
                        "maps.csv line 1: the fields are separated by \";\""},
        SourceFaultCase{"semicolons_with_a_quoted_cell",
                        "file;title;label;section;search text\r\n"
                        "Blank.png;\"Market; Square\";1;N;\r\n",
                        "", "maps.csv line 1: the fields are separated by \";\""},
        SourceFaultCase{"semicolons_with_a_quoted_header",
                        "\xEF\xBB\xBF\"file\";\"title\";\"label\";\"section\";\"search text\"\n"
                        "Blank.png;A;1;N;\n",
                        "", "maps.csv line 1: the fields are separated by \";\""},
        SourceFaultCase{"dnc_semicolons_with_a_quoted_cell", "",
                        "file;street;entry;date\nBlank.png;Oak Road;\"12; ground floor\";\n",
                        "dnc.csv line 1: the fields are separated by \";\""},
        SourceFaultCase{"unclosed_quote", catalogue_header + "Blank.png,\"A,1,N,\n", "",
                        "maps.csv line 2, column 2 (title): a quoted field is not closed"},
        SourceFaultCase{"header_only", catalogue_header, "", "maps.csv: no maps"},
        SourceFaultCase{"dnc_unknown_file", "",
                        "file,street,entry,date\nNorth Hill 1.jpg,A,1,\nBlank.png,B,2,\n",
                        "dnc.csv line 3, column 1 (file): no map of the pack has the file "
                        "\"Blank.png\""},
        SourceFaultCase{"dnc_wrong_header", "", "file,entry,street,date\n",
                        "dnc.csv line 1, column 2 (street): the header says \"entry\""}),
    [](const testing::TestParamInfo<SourceFaultCase>& p) { return std::string(p.param.name); });

TEST(PackBuild, ImageThatDoesNotDecodeStopsTheBuild) {
  TempDir dir;
  ScanFolder f = make_scan_folder(dir.path());
  std::string jpeg = read_file(f.scans / "North Hill 2.jpg");
  // Keeps the first half of the file, so it still begins like a JPEG and only decoding the picture
  // can show the damage.
  write_file(f.scans / "North Hill 2.jpg", jpeg.substr(0, jpeg.size() / 2));
  Built b = build(options_for(f, dir / "north"));
  EXPECT_EQ(b.exit_code, 1);
  EXPECT_NE(b.err.find("North Hill 2.jpg\": the image does not decode"), std::string::npos)
      << b.err;
  EXPECT_FALSE(fs::exists(dir / "north.zip"));
}

TEST(PackBuild, FileNameThatIsNotUtf8StopsThePlainBuild) {
  TempDir dir;
  ScanFolder f = make_scan_folder(dir.path());
  // The literal is split because "e" is a hexadecimal digit and would be read as part of the
  // escape. The byte DF opens a two-byte UTF-8 sequence, and "e" cannot continue it, so the name
  // is not valid UTF-8.
  write_file(f.scans /
                 "Stra\xDF"
                 "e.jpg",
             make_jpeg(16, 16, 6));
  BuildOptions o = options_for(f, dir / "plain");
  o.catalogue.reset();
  o.dnc.reset();
  Built b = build(o);
  EXPECT_EQ(b.exit_code, 1);
  EXPECT_NE(b.err.find("e.jpg\": the file name is not UTF-8 text"), std::string::npos) << b.err;
}

TEST(PackBuild, ImageOverTheTextureLimitStopsTheBuild) {
  TempDir dir;
  ScanFolder f = make_scan_folder(dir.path());
  BuildOptions o = options_for(f, dir / "north");
  // Lies between the two sides of the 320 x 240 image: its height fits and its width does not, so
  // one side over the limit is enough to refuse it.
  o.max_texture = 300;
  Built b = build(o);
  EXPECT_EQ(b.exit_code, 1);
  EXPECT_NE(b.err.find("North Hill 1.jpg\": the image is 320 x 240 pixels; the app shows at most "
                       "300 pixels a side"),
            std::string::npos)
      << b.err;
}

struct NumberCase {
  const char* text;
  bool whole;
};

// Failures name the case, not its bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.text; }

class WholeNumbers : public testing::TestWithParam<NumberCase> {};

// Compares only the verdict, not the number left in `v`.
TEST_P(WholeNumbers, AreParsedStrictly) {
  long long v = -5;
  EXPECT_EQ(parse_whole_number(GetParam().text, v), GetParam().whole);
}

// Signs, spaces, fractions and trailing letters are all refused, as is the empty text. The last
// case has 20 digits, more than a `long long` can hold (at most 9223372036854775807), so overflow
// must be refused too.
INSTANTIATE_TEST_SUITE_P(Options, WholeNumbers,
                         testing::Values(NumberCase{"12", true}, NumberCase{"0", true},
                                         NumberCase{"12abc", false}, NumberCase{"1.5", false},
                                         NumberCase{"", false}, NumberCase{"-1", false},
                                         NumberCase{"+3", false}, NumberCase{" 3", false},
                                         NumberCase{"3 ", false},
                                         NumberCase{"99999999999999999999", false}),
                         [](const testing::TestParamInfo<NumberCase>& p) {
                           // gtest names allow only letters, digits and underscores, so other
                           // characters become "_". The index keeps names apart that would then be
                           // equal: "+3" gives "n6__3" and " 3" gives "n7__3".
                           std::string name;
                           for (const char* c = p.param.text; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return "n" + std::to_string(p.index) + "_" + name;
                         });

// `parse_build` returns the error message, or an empty string when the arguments are good. Each
// refusal is recognised by a part of its message that names the option or value at fault.
TEST(Options, BuildNeedsItsArgumentsAndRefusesTwoPasswords) {
  BuildOptions o;
  EXPECT_NE(parse_build({"scans", "-o", "out/n"}, o).find("--version"), std::string::npos);
  EXPECT_NE(parse_build({"scans", "--version", "1"}, o).find("-o OUT/NAME"), std::string::npos);
  EXPECT_NE(parse_build({"scans", "--version", "1x", "-o", "n"}, o).find("\"1x\""),
            std::string::npos);
  EXPECT_NE(
      parse_build({"s", "--version=1", "-o", "n", "--password", "a", "--password-file", "f"}, o)
          .find("not both"),
      std::string::npos);
  // A ".trvo" in the middle of the output name is refused, while one at the very end is accepted
  // and cut off, as the next case shows.
  EXPECT_NE(parse_build({"s", "--version=1", "-o", "out/a.trvo.b"}, o).find("\".trvo\""),
            std::string::npos);
  ASSERT_EQ(parse_build({"s", "--version", "1", "-o", "out/north.trvo"}, o), "");
  EXPECT_EQ(o.out, "out/north");
  // Parses into the same `o` as the calls before, so the checks below also show that the new
  // source and version replace the old ones.
  ASSERT_EQ(parse_build({"my scans", "--version=3", "-o", "out/north", "--require-pin"}, o), "");
  EXPECT_EQ(o.source, "my scans");
  EXPECT_EQ(o.version, 3);
  EXPECT_TRUE(o.require_pin);
  EXPECT_FALSE(o.dnc_button);
}

}  // namespace
