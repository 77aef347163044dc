#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// Runs the real terravo-service for a test, on a free loopback port: a fresh root folder with
// an empty "packs/" folder that the test fills, an optional config file, and the service's
// request log read back. Only POSIX and the standard library, so that any test can use it.
//
//   ServiceFixture service;
//   service.put_pack("north.zip", bytes);
//   ASSERT_TRUE(service.start({"--fault-after-bytes", "1000"})) << service.error();
//   fetch(service.url("/packs/north.zip"));
//   EXPECT_NE(service.wait_for_log(1).at(0).find("GET /packs/north.zip 200 1000"), npos);
class ServiceFixture {
 public:
  ServiceFixture();
  // Stops the service if it still runs and removes the root folder.
  ~ServiceFixture();
  ServiceFixture(const ServiceFixture&) = delete;
  ServiceFixture& operator=(const ServiceFixture&) = delete;

  const std::string& root() const { return root_; }
  std::string packs_dir() const { return root_ + "/packs"; }
  // Writes `bytes` to packs/<name>, making folders on the way; returns the file's path.
  std::string put_pack(const std::string& name, const std::string& bytes) const;
  // Writes the config file; start() then passes it with --config.
  void write_config(const std::string& json);

  // Starts the service with --root, --port 0, --log and the config, then `extra_args`, and
  // waits for its "listening on" line. False (see error()) when it did not come up.
  bool start(const std::vector<std::string>& extra_args = {});
  const std::string& error() const { return error_; }

  // Sends SIGTERM and waits; kills the service when it has not ended within `timeout`.
  // Returns its exit status, or 128 + the signal that ended it.
  int stop(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  int port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return base_url() + path; }

  // The request log's lines so far. A line is written once its answer has gone out, so it can
  // come a moment after the client has the answer: wait_for_log waits for `count` lines.
  std::vector<std::string> request_log() const;
  std::vector<std::string> wait_for_log(
      std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(2)) const;
  // What the service wrote to stderr (its errors).
  std::string stderr_text() const;

 private:
  bool read_listening_line(int fd);

  std::string root_;
  std::string config_file_;
  std::string error_;
  pid_t pid_ = -1;
  int port_ = 0;
};
