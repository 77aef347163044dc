#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "image_decoder.h"

// A file opened for reading only when it is a regular file: a FIFO, a device or a folder under an
// image's name is refused without blocking, and so is a path the system cannot resolve (too long,
// a symlink loop). Nothing here throws.
class RegularFile {
 public:
  // `no_file` when the path names no readable regular file.
  DecodeStatus open(const std::string& fs_path);
  std::FILE* stdio() const { return fp_.get(); }
  // Reads up to `n` bytes from the start; the count read.
  std::size_t peek(unsigned char* buf, std::size_t n);

 private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> fp_{nullptr, &std::fclose};
};
