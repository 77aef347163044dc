/*
 * A service process is started in a temporary folder and observed from outside, through its
 * stdout, stderr, log file and exit status. start() builds the argument list, forks, and waits on
 * a pipe until the service announces its port; stop() ends the process and collects its status.
 * pid_ is the shared state: it is positive from the fork until stop() has reaped the child, and
 * running() depends on it. Packs can be added at any time, but a config counts only if it is
 * written before start().
 */
#include "service_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as empty text, so a log that does not exist yet simply has no
// lines.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// mkdtemp replaces the six X characters in the string itself, so afterwards pattern is the
// folder's real path. An empty result marks failure, and the destructor then removes nothing.
std::string make_root() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "terravo-service-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return "";
  std::filesystem::create_directory(pattern + "/packs");
  return pattern;
}

// Follows the shell's convention: death by SIGKILL, signal 9, becomes 128 + 9 = 137 and cannot be
// mistaken for a normal exit with 0.
int exit_status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

// The part of the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_service(const std::vector<char*>& argv, int out_fd, int err_fd, int in_fd) {
#ifdef __linux__
  // A test process that dies leaves no service behind.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
  // The copies made by dup2 do not inherit close-on-exec, so these three streams survive execv
  // while the original descriptors close.
  dup2(in_fd, STDIN_FILENO);
  dup2(out_fd, STDOUT_FILENO);
  dup2(err_fd, STDERR_FILENO);
  execv(argv[0], argv.data());
  // Reached only when execv fails. _exit skips the exit handlers and buffered output that the
  // child copied from the test process.
  _exit(127);
}

}  // namespace

ServiceFixture::ServiceFixture() : root_(make_root()) {}

// Stops the process before deleting the folder it works in. The error_code form of remove_all does
// not report a failed deletion by throwing, which matters in a destructor.
ServiceFixture::~ServiceFixture() {
  if (running()) stop();
  if (!root_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
}

// The name may contain folders, as in "group/east.trvo". The unnamed stream closes at the end of
// its statement, so the bytes are written out before the path is returned.
std::string ServiceFixture::put_pack(const std::string& name, const std::string& bytes) const {
  std::filesystem::path path = std::filesystem::path(packs_dir()) / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

void ServiceFixture::write_config(const std::string& json) {
  config_file_ = root_ + "/config.json";
  std::ofstream(config_file_, std::ios::binary) << json;
}

bool ServiceFixture::start(const std::vector<std::string>& extra_args) {
  if (running()) stop();
  // Port 0 lets the system choose a free port, so tests can run side by side. The extra arguments
  // are appended last, after the fixture's own.
  std::vector<std::string> args = {TERRAVO_SERVICE_BINARY, "--root", root_, "--port", "0", "--log",
                                   root_ + "/requests.log"};
  if (!config_file_.empty()) args.insert(args.end(), {"--config", config_file_});
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  // These pointers refer to the strings in args, so args must not change or go away before the
  // fork.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return false;
  }
  int err_fd =
      open((root_ + "/service.stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int in_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_ = fork();
  if (pid_ == 0) exec_service(argv, out[1], err_fd, in_fd);
  // The parent must give up its copy of the write end. Otherwise the pipe would stay open after
  // the service died, and the reader would wait for the deadline instead of seeing the end.
  close(out[1]);
  close(err_fd);
  close(in_fd);
  bool up = pid_ > 0 && read_listening_line(out[0]);
  close(out[0]);
  // A child that is alive but never announced itself is ended and reaped here, so a failed start
  // leaves running() false. After a failed fork there is nothing to stop.
  if (!up && running()) stop(std::chrono::milliseconds(500));
  return up;
}

bool ServiceFixture::read_listening_line(int fd) {
  const std::string prefix = "listening on http://";
  std::string line;
  // One deadline covers the whole wait: each poll gets only the time left, so output arriving in
  // small pieces cannot extend it.
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (line.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      error_ = "no \"listening on\" line within 10 s";
      return false;
    }
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      // Give the service a moment to finish writing its complaint.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      error_ = "service ended before listening: " + stderr_text();
      return false;
    }
    line.append(buffer, static_cast<std::size_t>(n));
  }
  // Searches backwards from the line's end for the colon before the port. The prefix is 20
  // characters long and has a colon of its own at index 17, so a line without a port gives 17 and
  // is refused.
  std::size_t colon = line.rfind(':', line.find('\n'));
  if (!line.starts_with(prefix) || colon < prefix.size()) {
    error_ = "unexpected first line: " + line;
    return false;
  }
  port_ = std::atoi(line.c_str() + colon + 1);
  return port_ > 0;
}

// Polls every 5 ms without blocking, so that a service ignoring SIGTERM can be detected. Returns
// -1 when no service is running.
int ServiceFixture::stop(std::chrono::milliseconds timeout) {
  if (!running()) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  auto deadline = Clock::now() + timeout;
  pid_t done = 0;
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (done == 0) {
    // SIGKILL cannot be ignored, so the blocking wait ends; it also reaps the child, and the
    // caller gets 137.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  return exit_status_of(status);
}

std::vector<std::string> ServiceFixture::request_log() const {
  std::vector<std::string> lines;
  std::string text = read_file(root_ + "/requests.log");
  // A line still being written is not yet part of the log.
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// On a timeout it returns the lines there are, which may be fewer than count, so callers check the
// size.
std::vector<std::string> ServiceFixture::wait_for_log(std::size_t count,
                                                      std::chrono::milliseconds timeout) const {
  auto deadline = Clock::now() + timeout;
  std::vector<std::string> lines = request_log();
  while (lines.size() < count && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    lines = request_log();
  }
  return lines;
}

std::string ServiceFixture::stderr_text() const { return read_file(root_ + "/service.stderr"); }
