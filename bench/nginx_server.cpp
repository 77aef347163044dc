/*
 * Runs a private nginx on a free loopback port, serving one folder under /packs/, for as long as
 * the object lives. The constructor writes a configuration into a fresh temporary folder, forks,
 * and waits until the port answers; the destructor stops the process and then deletes the folder.
 */
#include "nginx_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "download_crowd.h"
#include "loopback_port.h"

namespace {

bool accepts(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

}  // namespace

NginxServer::NginxServer(const std::string& packs_folder, int cpu) {
  char pattern[] = "/tmp/terravo-nginx-XXXXXX";
  if (!mkdtemp(pattern)) return;
  prefix_ = pattern;
  int port = free_loopback_port();
  // With no daemon and no master, the forked process is itself the server, so the pinning, the
  // signal and the wait all reach it. The stream closes at the end of this statement, so the file
  // is complete before the fork.
  std::ofstream(prefix_ + "/nginx.conf")
      << "worker_processes 1;\ndaemon off;\nmaster_process off;\n"
      << "pid " << prefix_ << "/nginx.pid;\nerror_log " << prefix_ << "/error.log;\n"
      << "worker_rlimit_nofile 8192;\nevents { worker_connections 4096; }\n"
      << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n"
      << "  client_body_temp_path " << prefix_ << "/body;\n"
      << "  proxy_temp_path " << prefix_ << "/proxy;\n"
      << "  fastcgi_temp_path " << prefix_ << "/fastcgi;\n"
      << "  uwsgi_temp_path " << prefix_ << "/uwsgi;\n"
      << "  scgi_temp_path " << prefix_ << "/scgi;\n"
      << "  server {\n    listen 127.0.0.1:" << port << ";\n"
      << "    location /packs/ { alias " << packs_folder << "/; }\n  }\n}\n";
  std::string conf = prefix_ + "/nginx.conf";
  pid_ = fork();
  if (pid_ == 0) {
    // Pinned before execl, because the affinity carries over into nginx.
    if (cpu >= 0) pin_to_cpu(0, cpu);
    execl("/usr/sbin/nginx", "nginx", "-p", prefix_.c_str(), "-c", conf.c_str(), nullptr);
    _exit(127);
  }
  // Tries for about two seconds (200 waits of 10 ms); port_ is set only once a connection
  // succeeds.
  for (int i = 0; i < 200 && pid_ > 0; ++i) {
    if (accepts(port)) {
      port_ = port;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

NginxServer::~NginxServer() {
  // A failed fork leaves -1 here, and kill(-1) would signal every process the user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (!prefix_.empty()) std::filesystem::remove_all(prefix_);
}
