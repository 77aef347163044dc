#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "platform/key_file.h"
#include "update_fixture.h"

// The real app, killed with SIGKILL at random moments while it installs a pack's new edition:
// every following start shows either edition 1 or edition 2 whole, never a mix, never an empty
// library, and every image the catalogue names is on the disk.

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kill_runs = 30;

// The app binary as a child process, its log (stderr) read line by line.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDERR_FILENO);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      close(fds[0]);
      std::vector<char*> argv;
      for (const std::string& s : args) argv.push_back(const_cast<char*>(s.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    fd_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Reads what the app has written, waiting at most `ms`; false once the log has ended.
  bool read_log(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    log_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  // Waits until the log holds `text`, at most `limit`.
  bool wait_for(const std::string& text, std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    while (log_.find(text) == std::string::npos) {
      if (Clock::now() > end || !read_log(20)) return log_.find(text) != std::string::npos;
    }
    return true;
  }
  void kill_now() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  int wait_exit() {
    while (read_log(100)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& log() const { return log_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string log_;
};

struct Stored {
  int pack_edition = -1;
  Table catalogue;
};

Stored read_store(const std::string& dir) {
  Stored s;
  bool loaded = false;
  auto kf = key_file_open(dir + "/game-data.ini", &loaded);
  if (!loaded) return s;
  s.pack_edition = static_cast<int>(kf->read_real("data", "updateID", -1));
  table_read(kf->read_string("grids", "global.ds_mapData", ""), s.catalogue);
  return s;
}

class UpdateKilled : public UpdateFixture {
 protected:
  std::vector<std::string> app_args(const std::string& dir, const std::string& script) const {
    return {TERRAVO_BINARY, "--headless",       "--data-dir", dir,
            "--service",    service.base_url(), "--script",   script};
  }

  // A start without network after the kill, and what it leaves on the disk.
  void check_after_kill(const std::string& dir, const std::string& when, int& v1, int& v2) {
    Child again({TERRAVO_BINARY, "--headless", "--no-network", "--data-dir", dir, "--frames", "5"});
    ASSERT_EQ(again.wait_exit(), 0) << again.log();
    Stored s = read_store(dir);
    std::vector<std::string> names;
    for (int r = 0; r < s.catalogue.height(); ++r) names.push_back(s.catalogue.text(col::file, r));
    if (s.pack_edition == 1) {
      EXPECT_EQ(names, v1_files) << when;
      ++v1;
    } else {
      EXPECT_EQ(s.pack_edition, 2) << when;
      EXPECT_EQ(names, v2_files) << when;
      ++v2;
    }
    for (int r = 0; r < s.catalogue.height(); ++r) {
      std::string image = files_path(s.catalogue.text(col::image, r));
      EXPECT_TRUE(fs::exists(image)) << when << ": " << image;
      if (s.catalogue.text(col::file, r) == "town-1.jpg") {
        EXPECT_EQ(s.catalogue.text(col::notes, r), "Dog at 12") << when;
      }
    }
    // Exactly the edition's files, nothing of the other.
    std::vector<std::string> on_disk;
    for (auto& e : fs::directory_iterator(dir + "/Maps"))
      if (e.is_regular_file()) on_disk.push_back(e.path().filename().string());
    std::sort(on_disk.begin(), on_disk.end());
    EXPECT_EQ(on_disk, s.pack_edition == 1 ? v1_files : v2_files) << when;
    EXPECT_TRUE(fs::is_empty(dir + "/Update")) << when;
    EXPECT_FALSE(fs::exists(dir + "/data.zip")) << when;
  }
};

TEST_F(UpdateKilled, EveryStartAfterAKillShowsOneWholeEdition) {
  auto started = Clock::now();
  build_pack("north", 1, edition1);
  ASSERT_TRUE(service.start()) << service.error();
  install("north");
  write_note(0, "Dog at 12");
  write_drawing(0);
  build_pack("north", 2, edition2);
  // Where the question puts "Yes", learnt from the app itself.
  relaunch();
  Dialog* ask = wait_dialog("Update maps?");
  ASSERT_NE(ask, nullptr);
  float yes_x = static_cast<float>(ask->x + ask->body_width * 0.75);
  float yes_y = static_cast<float>(ask->y + ask->body_height + ask->button_height / 2);
  // Edition 1 as installed; no frame runs while it is copied.
  fs::path base = fs::temp_directory_path() / ("terravo-kill-" + std::to_string(getpid()));
  fs::remove_all(base);
  fs::create_directories(base);
  std::string tmpl = (base / "template").string();
  fs::copy(h().data_dir(), tmpl, fs::copy_options::recursive);
  std::string script = (base / "accept.script").string();
  {
    std::ofstream(script) << "wait until log Map update found max 3000\n"
                             "wait 15\n"
                             "tap "
                          << yes_x << " " << yes_y
                          << "\n"
                             "wait until log Installed version 2 of the maps max 6000\n"
                             "wait 40\n"
                             "quit\n";
  }

  auto run_dir = [&](int n) {
    std::string dir = (base / ("run-" + std::to_string(n))).string();
    fs::remove_all(dir);
    fs::copy(tmpl, dir, fs::copy_options::recursive);
    return dir;
  };
  // The lines the update writes on its way, from the download's start to the saved catalogue,
  // and one whole run to learn how long each stretch between them takes.
  const std::vector<std::string> marks = {"Downloading the map update",
                                          "Kept the old drawings and notes in",
                                          "The old maps are moved aside",
                                          "The new maps are in place",
                                          "Deleted data.zip",
                                          "Installed version 2 of the maps"};
  std::vector<long> stretch_us;
  {
    std::string dir = run_dir(0);
    Child whole(app_args(dir, script));
    Clock::time_point last{};
    for (const std::string& mark : marks) {
      ASSERT_TRUE(whole.wait_for(mark, std::chrono::seconds(10))) << whole.log();
      auto now = Clock::now();
      if (last != Clock::time_point{})
        stretch_us.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(now - last).count());
      last = now;
    }
    // After the last line: the old maps removed, the fade-out.
    stretch_us.push_back(stretch_us.back());
    EXPECT_EQ(whole.wait_exit(), 0) << whole.log();
    int v1 = 0, v2 = 0;
    check_after_kill(dir, "after a whole run", v1, v2);
    EXPECT_EQ(v2, 1);
    fs::remove_all(dir);
  }

  // Each run waits for one of the lines in turn, then is killed at a random moment of the
  // stretch that follows it: the download and unpacking, and every step of the replacement.
  std::mt19937 random(static_cast<unsigned>(std::random_device{}()));
  int v1 = 0, v2 = 0;
  std::map<std::string, int> last_lines;
  for (int n = 1; n <= kill_runs; ++n) {
    std::size_t mark = static_cast<std::size_t>(n - 1) % marks.size();
    std::uniform_int_distribution<long> moment(0, stretch_us[mark]);
    std::string dir = run_dir(n);
    {
      Child child(app_args(dir, script));
      ASSERT_TRUE(child.wait_for(marks[mark], std::chrono::seconds(10))) << child.log();
      auto at = Clock::now() + std::chrono::microseconds(moment(random));
      while (Clock::now() < at) child.read_log(1);
      child.kill_now();
      while (child.read_log(0) && child.log().size() < (1u << 20)) {
      }
      std::string log = child.log();
      std::size_t last = log.rfind('\n', log.size() - 2);
      std::string line = log.substr(last == std::string::npos ? 0 : last + 1);
      line = line.substr(0, line.find_first_of("0123456789\\\n:"));
      ++last_lines[line];
      check_after_kill(dir, "run " + std::to_string(n) + ", killed after \"" + line + "\"", v1, v2);
    }
    fs::remove_all(dir);
    if (HasFailure()) break;
  }
  std::string where;
  for (auto& [line, count] : last_lines) where += "\n  " + std::to_string(count) + " x " + line;
  std::printf("%d kills: %d starts found edition 1, %d edition 2; killed after:%s\n", kill_runs, v1,
              v2, where.c_str());
  EXPECT_EQ(v1 + v2, kill_runs);
  fs::remove_all(base);
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count();
  std::printf("the kill test took %lld s\n", static_cast<long long>(seconds));
}

}  // namespace
