// The built binary refuses command-line numbers that are not exactly what they should be.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

namespace {

// Starts the built binary through the shell, once per case, and judges it by its exit code and its
// printed text. A table of malformed numbers feeds one parameterised test, which wants code 2 and
// the option's message; a last test gives well-formed numbers and wants code 0. The -1 set here
// stays when the run could not be started, so neither expectation can pass by accident.
struct AppRun {
  int exit_code = -1;
  std::string output;
};

AppRun run_app(const std::string& args) {
  std::string dir = (std::filesystem::temp_directory_path() / "terravo-cli-XXXXXX").string();
  if (!mkdtemp(dir.data())) return {};
  // The arguments go in unquoted, so the shell reads the quotes inside a case: ' 200x300' reaches
  // the binary as one argument with its leading blank. Joining stderr to stdout catches the
  // message on either stream.
  std::string command = std::string(TERRAVO_BINARY) + " --headless --no-network --data-dir " + dir +
                        " " + args + " 2>&1";
  AppRun r;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    int status = ::pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::filesystem::remove_all(dir);
  return r;
}

struct Refused {
  const char* name;
  const char* args;
  const char* message;
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class RefusedNumber : public testing::TestWithParam<Refused> {};

TEST_P(RefusedNumber, EndsWithAMessageBeforeStarting) {
  AppRun r = run_app(GetParam().args);
  EXPECT_EQ(r.exit_code, 2) << r.output;
  EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
}

constexpr const char* size_message = "--size takes WxH";
constexpr const char* frames_message = "--frames takes a whole number";

// 4294967396 is 2^32 + 100, which cut to 32 bits would pass as a width of 100. The forms 0x1p-1
// (0.5) and nan are ones strtod itself accepts.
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

TEST(CommandLine, ExactNumbersAreTaken) {
  AppRun r = run_app("--size 200x300 --frames 2");
  EXPECT_EQ(r.exit_code, 0) << r.output;
}
