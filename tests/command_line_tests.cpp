// The built binaries' command lines: numbers that are not exactly what they should be are
// refused, and every tool ends with 0 when done, 1 on a failure while running and 2 on a wrong
// command line, saying why.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <regex>

namespace {

// The exit code stays -1 when the command could not be started or was ended by a signal, a value
// that no test expects.
struct AppRun {
  int exit_code = -1;
  std::string output;
};

// Runs `binary args` in the shell with stderr joined to stdout, killed after 30 s (a run that
// never ends shows as exit code 124).
AppRun run_binary(const std::string& binary, const std::string& args) {
  // The shell splits the arguments, so a case can quote a value to keep its leading blank, as in
  // "--size ' 200x300'". A process still alive 5 s after the first signal is killed outright.
  std::string command = "timeout -k 5 30 " + binary + " " + args + " 2>&1";
  AppRun r;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    int status = ::pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

// A scratch folder for one run, gone with the object.
struct ScratchDir {
  // Starts as the template, which mkdtemp then overwrites with the real name. An empty path means
  // that no folder was made, and the destructor then removes nothing.
  std::string path = (std::filesystem::temp_directory_path() / "terravo-cli-XXXXXX").string();
  ScratchDir() {
    if (!mkdtemp(path.data())) path.clear();
  }
  ~ScratchDir() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
};

// The app, headless and offline, on a data folder of its own; {dir} in `args` is that folder.
AppRun run_app(std::string args) {
  // Lives until the function returns. run_binary waits for the app to end, so the folder is not
  // deleted under a running process.
  ScratchDir dir;
  if (dir.path.empty()) return {};
  // Each round replaces one "{dir}", 5 characters long, and searches again from the start until
  // none is left.
  for (std::size_t at; (at = args.find("{dir}")) != std::string::npos;)
    args.replace(at, 5, dir.path);
  return run_binary(TERRAVO_BINARY, "--headless --no-network --data-dir " + dir.path + " " + args);
}

struct Refused {
  const char* name;
  const char* args;
  const char* message;
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class RefusedNumber : public testing::TestWithParam<Refused> {};

// A headless run without --script or --frames ends with 2 as well, so the code alone would not
// prove that the number was refused; the message does.
TEST_P(RefusedNumber, EndsWithAMessageBeforeStarting) {
  AppRun r = run_app(GetParam().args);
  EXPECT_EQ(r.exit_code, 2) << r.output;
  EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
}

constexpr const char* size_message = "--size takes WxH";
constexpr const char* frames_message = "--frames takes a whole number";

// Several values would slip through lenient parsing. 4294967396 is 2^32 + 100 and would shrink to
// a width of 100 in 32 bits, while strtod accepts leading blanks, "nan" and the hexadecimal
// 0x1p-1, which is 0.5.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, RefusedNumber,
    testing::Values(Refused{"SizeWithJunkAfterIt", "--size 100x100junk", size_message},
                    Refused{"SizeBeyondAnInt", "--size 4294967396x200", size_message},
                    Refused{"SizeWithASign", "--size +200x-300", size_message},
                    Refused{"SizeWithBlanks", "--size ' 200x300'", size_message},
                    Refused{"SizeTooSmall", "--size 99x300", size_message},
                    Refused{"SizeWithoutHeight", "--size 200x", size_message},
                    Refused{"FramesNotANumber", "--frames abc", frames_message},
                    Refused{"FramesNegative", "--frames -1", frames_message},
                    Refused{"FramesWithJunk", "--frames 10x", frames_message},
                    Refused{"FramesBeyondALong", "--frames 99999999999999999999", frames_message},
                    Refused{"ScriptStartWithJunk", "--script-start 3rd", "--script-start takes"},
                    Refused{"WindowScaleWithBlanks", "--window-scale ' 0.5'",
                            "--window-scale takes"},
                    Refused{"WindowScaleInHex", "--window-scale 0x1p-1", "--window-scale takes"},
                    Refused{"WindowScaleNotANumber", "--window-scale nan", "--window-scale takes"}),
    [](const testing::TestParamInfo<Refused>& p) { return std::string(p.param.name); });

}  // namespace

// The counterpart to the refusals: a well-formed size and frame count must pass, and the run ends
// by itself after two frames.
TEST(CommandLine, ExactNumbersAreTaken) {
  AppRun r = run_app("--size 200x300 --frames 2");
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

namespace {

struct ExitCase {
  const char* name;
  bool pack_tool;  // terravo-pack rather than the app (run headless, offline, on a scratch folder)
  // For the app, "{dir}" is replaced by the scratch folder; the pack tool gets the text as it
  // stands.
  const char* args;
  int exit_code;
  const char* says;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitStatus : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitStatus, SaysWhyAndEndsWithItsCode) {
  const ExitCase& c = GetParam();
  AppRun r = c.pack_tool ? run_binary(TERRAVO_PACK_BINARY, c.args) : run_app(c.args);
  EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
  EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
}

// Code 2 goes with command lines that are wrong in themselves, code 1 with well-formed ones whose
// file or folder is missing. The "/nonexistent-terravo" paths must therefore not exist on the test
// machine. "--frame" checks that a shortened "--frames" is not accepted.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ExitStatus,
    testing::Values(
        ExitCase{"AppUnknownDeviceListsTheChoices", false, "--device phone", 2,
                 "unknown device 'phone'; --device takes desktop, android or ios"},
        ExitCase{"AppHeadlessWithNothingToRun", false, "", 2,
                 "--headless needs --script FILE or --frames N"},
        ExitCase{"AppHttpTimeoutNotANumber", false, "--frames 1 --http-timeout 5s", 2,
                 "--http-timeout takes a whole number of seconds"},
        ExitCase{"AppUnknownOption", false, "--frame 3", 2, "unknown option '--frame'"},
        ExitCase{"AppOptionWithoutItsValue", false, "--frames 1 --device", 2,
                 "--device needs a value"},
        ExitCase{"AppRestoreOfAMissingArchive", false, "--restore {dir}/none.zip", 1,
                 "Nothing was restored"},
        ExitCase{"AppBackupOfAnEmptyDataFolder", false, "--backup {dir}/backup.zip", 1,
                 "There is no app data to back up"},
        ExitCase{"PackUnknownCommand", true, "pack x", 2, "unknown command \"pack\""},
        ExitCase{"PackBuildWithoutVersion", true, "build scans -o out/n", 2, "needs --version N"},
        ExitCase{"PackBuildFromAMissingFolder", true,
                 "build /nonexistent-terravo-scans --version 1 -o /nonexistent-terravo-out/n", 1,
                 "\"/nonexistent-terravo-scans\" is not a folder"},
        ExitCase{"PackVerifyOfAMissingDescriptor", true, "verify /nonexistent-terravo.trvo", 1,
                 "cannot read"},
        ExitCase{"PackInspectOfAMissingDescriptor", true, "inspect /nonexistent-terravo.trvo", 1,
                 "cannot read the file"}),
    [](const testing::TestParamInfo<ExitCase>& p) { return std::string(p.param.name); });

}  // namespace

TEST(CommandLine, VersionIsPrintedByBothTools) {
  // std::pair deduces plain character pointers from the literals, so both elements have one type
  // despite their different lengths, as the list needs.
  for (auto [binary, name] :
       {std::pair{TERRAVO_BINARY, "terravo"}, std::pair{TERRAVO_PACK_BINARY, "terravo-pack"}}) {
    AppRun r = run_binary(binary, "--version");
    EXPECT_EQ(r.exit_code, 0) << name << ": " << r.output;
    // regex_match has to cover the whole output, so one line such as "terravo 1.2.3" passes and
    // any further text, error output included, fails.
    EXPECT_TRUE(
        std::regex_match(r.output, std::regex(std::string(name) + " [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << name << ": " << r.output;
  }
}
