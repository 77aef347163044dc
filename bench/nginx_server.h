#pragma once
#include <sys/types.h>

#include <string>

// Debian's nginx serving one folder at /packs/ on a free port of 127.0.0.1, as the baseline of
// the service's benchmarks: one worker, sendfile on, no access log, started from a config
// written to a temporary folder and stopped when this goes.
class NginxServer {
 public:
  // `cpu` >= 0 pins its one process to that CPU.
  NginxServer(const std::string& packs_folder, int cpu);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  bool running() const { return port_ > 0; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }

 private:
  std::string prefix_;
  pid_t pid_ = -1;
  int port_ = 0;
};
