/*
 * Gives the tests a scratch folder, a known set of scans with two spreadsheets, and a way to run
 * the built tool. A test creates a TempDir, fills it through make_scan_folder, and passes the
 * resulting paths to run_tool, which returns the exit code and the combined output. The files live
 * only as long as the TempDir, so it must outlive every use of the paths. Expected counts and
 * texts in the tests depend on the exact rows written here.
 */
#include "pack_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  // The process id keeps test processes that run side by side apart, and the counter keeps folders
  // within one process apart.
  path_ = fs::temp_directory_path() /
          ("terravo-pack-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  // Process ids are reused, so a folder left by an earlier run that was killed could have the same
  // name.
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  // The overload with an error code reports a failed removal without throwing, which a destructor
  // must not do.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
  // A failed open shows up here too, since writing to a stream that is not open puts it in an
  // error state.
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened gives an empty string, not an exception.
std::string read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The catalogue ends with a row of empty cells and has no row for Blank.png, so it yields four
// maps. Two of those have Do-Not-Call rows, and that spreadsheet uses bare LF line ends where the
// catalogue uses CRLF.
ScanFolder make_scan_folder(const fs::path& root) {
  ScanFolder f{root / "scans", root / "maps.csv", root / "dnc.csv"};
  write_file(f.scans / "North Hill 1.jpg", make_jpeg(320, 240, 1));
  write_file(f.scans / "North Hill 2.jpg", make_jpeg(240, 320, 2));
  write_file(f.scans / "Market Square.png", make_png(200, 150, 3));
  write_file(f.scans / "east, old town.jpg", make_jpeg(300, 200, 4));
  write_file(f.scans / "Blank.png", make_png(64, 64, 5));
  write_file(f.scans / "notes.txt", "not a map");
  // Rows of "North" stand apart; the pack groups them in the order of each section's first row.
  write_file(f.catalogue,
             "\xEF\xBB\xBF"
             "file,title,label,section,search text\r\n"
             "North Hill 1.jpg,North Hill,1,North,\"hill, farm\"\r\n"
             "Market Square.png,\"Market, Square\",,Centre,\"the \"\"old\"\" market\"\r\n"
             "\"east, old town.jpg\",\"Old Town\r\nEast\",E1,Centre,\"river\r\nbridge\"\r\n"
             "North Hill 2.jpg,North Hill South,,North,\r\n"
             ",,,,\r\n");
  write_file(f.dnc,
             "file,street,entry,date\n"
             "North Hill 1.jpg,Oak Road,\"12, ground floor\",07/02/17\n"
             "North Hill 1.jpg,Oak Road,\"30\nflat 2\",01/03/18\n"
             "\"east, old town.jpg\",Quay,4,\n");
  return f;
}

ToolRun run_tool(const std::vector<std::string>& args) {
  // The macro must expand to a string literal, because it is joined to the quotes beside it at
  // compile time.
  std::string command = "'" TERRAVO_PACK_BINARY "'";
  for (const auto& a : args) {
    std::string quoted;
    // Nothing can be escaped inside single quotes in a shell, so a quote closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'. An empty argument still
    // arrives, as ''.
    for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += " '" + quoted + "'";
  }
  command += " 2>&1";
  ToolRun run;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) run.output.append(buf.data(), n);
  int status = pclose(p);
  // A tool killed by a signal has no exit code and reports -1, the same as when popen fails, so a
  // crash cannot pass for one of the expected codes.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
