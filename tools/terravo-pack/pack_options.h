#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image_check.h"

// The command line of terravo-pack: one command (build, verify, inspect) and its options.

struct BuildOptions {
  std::filesystem::path source;
  std::optional<std::filesystem::path> catalogue;
  std::optional<std::filesystem::path> dnc;
  long long version = 0;
  std::optional<std::string> password;
  std::optional<std::filesystem::path> password_file;
  bool require_pin = false;
  bool dnc_button = false;
  std::filesystem::path out;  // OUT/NAME, without an extension
  int max_texture = max_texture_side;
};

struct VerifyOptions {
  std::filesystem::path descriptor;
  int max_texture = max_texture_side;
};

struct InspectOptions {
  std::filesystem::path descriptor;
};

// A whole number written in decimal digits alone (an optional leading "-" when `allow_negative`),
// nothing before or after it.
bool parse_whole_number(const std::string& text, long long& out, bool allow_negative = false);

// Each returns "" on success, or what is wrong with the arguments (after the command's name).
std::string parse_build(const std::vector<std::string>& args, BuildOptions& out);
std::string parse_verify(const std::vector<std::string>& args, VerifyOptions& out);
std::string parse_inspect(const std::vector<std::string>& args, InspectOptions& out);

// `command` is "" for the overview, or one of the three commands.
std::string help_text(const std::string& command);
