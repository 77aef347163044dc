#pragma once
// Whole files as bytes, and bytes that do not repeat, for tests that write and compare files.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::filesystem::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// Photo-like bytes: they do not compress, and a piece at the wrong offset shows.
inline std::string noise(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}
