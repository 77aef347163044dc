#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The pack's archive as this tool writes and reads it. Images are stored as they are, without
// compressing them again: JPEG and PNG data are compressed already.
struct ZipInput {
  std::string name;  // entry name, at the archive's top level
  std::filesystem::path source;
};

// Writes a new archive at `out` (replacing any file there) holding the files in order.
bool write_zip(const std::filesystem::path& out, const std::vector<ZipInput>& files,
               std::string& error);

class ZipReader {
 public:
  ZipReader();
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  bool open(const std::filesystem::path& path, std::string& error);
  // Every entry's name as stored, folders included (they end in "/").
  const std::vector<std::string>& names() const { return names_; }
  // Reads a whole entry; entries larger than `max_bytes` are refused.
  bool read(const std::string& name, std::size_t max_bytes, std::string& bytes,
            std::string& error) const;

 private:
  struct Archive;
  std::unique_ptr<Archive> archive_;
  std::vector<std::string> names_;
};
