// terravo-pack: makes, checks and prints Terravo map packs. See docs/packs.md.
#include <iostream>
#include <string>
#include <vector>

#include "build_settings.h"
#include "pack_build.h"
#include "pack_options.h"
#include "pack_show.h"
#include "pack_verify.h"

namespace {

constexpr int usage_exit_code = 2;

// Looks through the whole argument list before any parsing, so "build --bogus --help" prints the
// help of build and returns 0 instead of complaining about "--bogus".
bool asks_for_help(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

// With command "build" the hint reads "terravo-pack build --help"; with an empty command it reads
// "terravo-pack --help". The return value is the exit code, so main can return the call directly.
int usage_error(const std::string& command, const std::string& message) {
  std::cerr << "terravo-pack: " << message << "\n"
            << "Try \"terravo-pack " << (command.empty() ? "" : command + " ") << "--help\".\n";
  return usage_exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << help_text("");
    return usage_exit_code;
  }
  std::string command = args.front();
  // The command is taken off here, so the parsers below see just the options and arguments that
  // follow it.
  args.erase(args.begin());
  if (command == "--help" || command == "-h") {
    std::cout << help_text("");
    return 0;
  }
  if (command == "--version") {
    std::cout << "terravo-pack " << app_version << "\n";
    return 0;
  }
  if (command == "help") {
    // Words after the topic are ignored; without a topic the general help is printed.
    std::string topic = args.empty() ? "" : args.front();
    if (!topic.empty() && topic != "build" && topic != "verify" && topic != "inspect")
      return usage_error("", "no command \"" + topic + "\"");
    std::cout << help_text(topic);
    return 0;
  }
  if (command != "build" && command != "verify" && command != "inspect")
    return usage_error("", "unknown command \"" + command +
                               "\"; the commands are build, verify "
                               "and inspect");
  if (asks_for_help(args)) {
    std::cout << help_text(command);
    return 0;
  }
  if (command == "build") {
    BuildOptions o;
    // A parser returns "" for success, and other text becomes a usage error with exit code 2.
    // Failures inside run_build return 1, so a script can tell the two apart.
    if (auto e = parse_build(args, o); !e.empty()) return usage_error(command, e);
    return run_build(o, std::cout, std::cerr);
  }
  if (command == "verify") {
    VerifyOptions o;
    if (auto e = parse_verify(args, o); !e.empty()) return usage_error(command, e);
    return run_verify(o, std::cout);
  }
  InspectOptions o;
  if (auto e = parse_inspect(args, o); !e.empty()) return usage_error(command, e);
  return run_inspect(o, std::cout);
}
