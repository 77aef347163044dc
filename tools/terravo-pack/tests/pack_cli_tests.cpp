// The built terravo-pack run as a pack author would run it.
#include <gtest/gtest.h>

#include <regex>

#include "pack_fixture.h"
#include "platform/table.h"

namespace fs = std::filesystem;

namespace {

// Case and spacing count, so the texts the tests look for must match the tool's output exactly.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Follows one pack through the three commands in order: `verify` and `inspect` read the files that
// `build` wrote, which is why a failed build ends the test at once.
TEST(PackTool, BuildThenVerifyThenInspect) {
  TempDir dir;
  ScanFolder f = make_scan_folder(dir.path());
  write_file(dir / "secret.txt", "Zebra crossing 42\n");
  ToolRun built = run_tool({"build", f.scans.string(), "--catalogue", f.catalogue.string(), "--dnc",
                            f.dnc.string(), "--dnc-button", "--require-pin", "--version", "12",
                            "--password-file", (dir / "secret.txt").string(), "-o",
                            (dir / "site/packs/north").string()});
  ASSERT_EQ(built.exit_code, 0) << built.output;
  EXPECT_TRUE(contains(built.output, "4 maps in 2 sections, version 12, password set"))
      << built.output;
  // Only the descriptor's link is handed out; the archive is found beside it under the same name.
  EXPECT_TRUE(contains(built.output, "give the app the link to north.trvo"));
  ASSERT_TRUE(fs::is_regular_file(dir / "site/packs/north.zip"));
  fs::path trvo = dir / "site/packs/north.trvo";
  ASSERT_TRUE(fs::is_regular_file(trvo));
  // No temporary file is left beside the pack.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "site/packs"), fs::directory_iterator()), 2);

  // Given the descriptor only, the command has to find "north.zip" by itself.
  ToolRun verified = run_tool({"verify", trvo.string()});
  EXPECT_EQ(verified.exit_code, 0) << verified.output;
  EXPECT_TRUE(contains(verified.output, "sound: 4 maps in 2 sections")) << verified.output;

  ToolRun shown = run_tool({"inspect", trvo.string()});
  EXPECT_EQ(shown.exit_code, 0) << shown.output;
  // The expected lines include the padding after each label, so a change in the layout of
  // `inspect` fails here. The third map is in "Centre" yet its box says "1", because numbering
  // starts again in each section.
  for (const char* line :
       {"version:            12", "password:           set", "PIN lock:           required",
        "Do-Not-Call button: shown", "\"North\", 2 maps", "\"Centre\", 2 maps",
        "3. box \"1\": \"Market, Square\", file \"Market Square.png\"",
        "search text: \"river bridge\"", "Oak Road | 12, ground floor | 07/02/17"})
    EXPECT_TRUE(contains(shown.output, line)) << line << "\n" << shown.output;
  // The archive's size in kB, as the build reported it.
  std::smatch wrote, size;
  // ASSERT, because the capture groups read further down exist only after a match.
  ASSERT_TRUE(std::regex_search(built.output, wrote, std::regex("north\\.zip: ([0-9]+) kB\n")))
      << built.output;
  ASSERT_TRUE(std::regex_search(shown.output, size, std::regex("archive size: +(.*)\n")))
      << shown.output;
  // The first pattern captures digits alone and the second the rest of its line, so " kB" is added
  // before comparing: "57" from the build must meet "57 kB" from `inspect`.
  EXPECT_EQ(size[1].str(), wrote[1].str() + " kB");
  // `inspect` says only that a password is set. Neither the hash nor the first word of the
  // password may show up in its output.
  EXPECT_FALSE(contains(shown.output, "argon2")) << shown.output;
  EXPECT_FALSE(contains(shown.output, "Zebra")) << shown.output;
}

// The shortest possible build: no spreadsheets, no password. All five scans become maps, including
// "Blank.png", which the fixture's catalogue leaves out.
TEST(PackTool, PlainFolderBuildIsSound) {
  TempDir dir;
  ScanFolder f = make_scan_folder(dir.path());
  ToolRun built =
      run_tool({"build", f.scans.string(), "--version", "1", "-o", (dir / "plain").string()});
  ASSERT_EQ(built.exit_code, 0) << built.output;
  ToolRun verified = run_tool({"verify", (dir / "plain.trvo").string()});
  EXPECT_EQ(verified.exit_code, 0) << verified.output;
  EXPECT_TRUE(contains(verified.output, "sound: 5 maps in 1 section")) << verified.output;
  ToolRun shown = run_tool({"inspect", (dir / "plain.trvo").string()});
  EXPECT_TRUE(contains(shown.output, "password:           not set")) << shown.output;
  EXPECT_TRUE(contains(shown.output, "1. box \"1\": \"Blank.png\", file \"Blank.png\""));
}

TEST(PackTool, CatalogueErrorsNameLineAndColumnAndWriteNothing) {
  TempDir dir;
  ScanFolder f = make_scan_folder(dir.path());
  write_file(f.catalogue,
             "file,title,label,section,search text\r\n"
             "\"North Hill 1.jpg\",\"A\r\nB\",1,North,\r\n"
             "Nowhere.jpg,C,2,North,\r\n");
  ToolRun built = run_tool({"build", f.scans.string(), "--catalogue", f.catalogue.string(),
                            "--version", "1", "-o", (dir / "north").string()});
  // Exit code 1 stands for faults in the sources; wrong arguments give 2, as the usage cases below
  // expect.
  EXPECT_EQ(built.exit_code, 1);
  EXPECT_TRUE(contains(built.output,
                       "maps.csv line 4, column 1 (file): no image \"Nowhere.jpg\" in the folder"))
      << built.output;
  EXPECT_FALSE(fs::exists(dir / "north.trvo"));
}

struct UsageCase {
  const char* name;
  // The words after the program's name, each passed on as one argument, so "" reaches the tool as
  // an empty word.
  std::vector<std::string> args;
  const char* says;
};

// Failures name the case, not its bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class PackToolUsage : public testing::TestWithParam<UsageCase> {};

// These cases use paths that no test creates, such as "scans" and "a.trvo". Exit code 2 with a
// message about the argument shows that the arguments are judged before the files are missed.
TEST_P(PackToolUsage, RefusesWithExit2AndSaysWhy) {
  ToolRun run = run_tool(GetParam().args);
  EXPECT_EQ(run.exit_code, 2) << run.output;
  EXPECT_TRUE(contains(run.output, GetParam().says)) << run.output;
}

// Number options take plain digits only: "1.4" and "1e4" are refused and not rounded or expanded.
INSTANTIATE_TEST_SUITE_P(
    Pack, PackToolUsage,
    testing::Values(
        UsageCase{"version_with_letters",
                  {"build", "scans", "--version", "12abc", "-o", "out/n"},
                  "--version takes a whole number such as 3, not \"12abc\""},
        UsageCase{"version_with_a_fraction",
                  {"build", "scans", "--version", "1.4", "-o", "out/n"},
                  "--version takes a whole number such as 3, not \"1.4\""},
        UsageCase{"version_missing", {"build", "scans", "-o", "out/n"}, "needs --version N"},
        UsageCase{"empty_password",
                  {"build", "scans", "--version", "1", "--password", "", "-o", "n"},
                  "--password is empty"},
        UsageCase{"max_texture_not_a_number",
                  {"verify", "a.trvo", "--max-texture", "1e4"},
                  "--max-texture takes a whole number"},
        UsageCase{"unknown_option", {"inspect", "a.trvo", "--all"}, "unknown option --all"},
        UsageCase{"unknown_command", {"pack", "x"}, "unknown command \"pack\""}),
    [](const testing::TestParamInfo<UsageCase>& p) { return std::string(p.param.name); });

TEST(PackTool, HelpExplainsEveryBuildOptionWithAnExample) {
  ToolRun run = run_tool({"build", "--help"});
  EXPECT_EQ(run.exit_code, 0);
  // "--dnc " and "--password " end in a space so that "--dnc-button" and "--password-file" cannot
  // satisfy them.
  for (const char* option :
       {"--catalogue", "--dnc ", "--version", "--password ", "--password-file", "--require-pin",
        "--dnc-button", "-o OUT/NAME", "--max-texture", "visible to other", "Example:"})
    EXPECT_TRUE(contains(run.output, option)) << option;
  // General help counts as success too, so both ways of asking for help exit with 0.
  EXPECT_EQ(run_tool({"--help"}).exit_code, 0);
  EXPECT_TRUE(contains(run_tool({"verify", "--help"}).output, "Exits with 0 only"));
}

}  // namespace
