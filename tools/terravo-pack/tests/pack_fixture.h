#pragma once
#include <filesystem>
#include <string>
#include <vector>

// Test fixtures made on the spot: photo-like images, folders of scans with spreadsheets, and runs
// of the built terravo-pack binary.

// Smooth shading with fine noise, like a scanned map; `seed` varies the picture.
std::string make_jpeg(int width, int height, int seed);
std::string make_png(int width, int height, int seed);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);

// A folder of five scans (names with spaces and a comma), a catalogue spreadsheet as a
// spreadsheet program saves it (byte order mark, CRLF, quoted commas, quotes and line breaks) and
// a Do-Not-Call spreadsheet.
struct ScanFolder {
  std::filesystem::path scans;
  std::filesystem::path catalogue;
  std::filesystem::path dnc;
};
ScanFolder make_scan_folder(const std::filesystem::path& root);

struct ToolRun {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};
// Runs the built terravo-pack with the arguments (each passed as one word).
ToolRun run_tool(const std::vector<std::string>& args);
