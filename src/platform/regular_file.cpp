#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DecodeStatus RegularFile::open(const std::string& fs_path) {
  fp_.reset();
  if (fs_path.empty()) return DecodeStatus::no_file;
  // Non-blocking, so that opening a FIFO returns at once; fstat on the open file then decides,
  // with no window between a check and the open.
  int fd = ::open(fs_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return DecodeStatus::no_file;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return DecodeStatus::no_file;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* fp = ::fdopen(fd, "rb");
  if (!fp) {
    ::close(fd);
    return DecodeStatus::no_file;
  }
  fp_.reset(fp);
  return DecodeStatus::ok;
}

std::size_t RegularFile::peek(unsigned char* buf, std::size_t n) {
  if (!fp_) return 0;
  std::size_t got = std::fread(buf, 1, n, fp_.get());
  std::rewind(fp_.get());
  return got;
}
