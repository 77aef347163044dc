#pragma once
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "image_check.h"
#include "pack_options.h"
#include "pack_problem.h"

struct VerifyReport {
  std::vector<PackProblem> problems;
  std::vector<std::string> warnings;  // worth knowing, but the pack works
  int maps = 0;
  int sections = 0;
  bool sound() const { return problems.empty(); }
  bool has(PackProblem::Kind kind) const;
};

enum class ImageDecoding { full, skip };

// Checks a descriptor and its archive twin beside it.
VerifyReport verify_pack(const std::filesystem::path& descriptor,
                         int max_texture = max_texture_side,
                         ImageDecoding images = ImageDecoding::full);

// "1 map", "3 maps".
std::string count_of(std::size_t n, const char* thing);

void print_report(const std::filesystem::path& descriptor, const VerifyReport& report,
                  std::ostream& out);

// `terravo-pack verify`: prints the report; 0 when the pack is sound, 1 otherwise.
int run_verify(const VerifyOptions& options, std::ostream& out);
