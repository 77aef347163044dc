#pragma once
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// The device the app believes it runs on. The desktop build emulates the phones with --device.
enum class DeviceKind { desktop, android, ios };

// System services that have no drawing: clipboard, browser, message box, network. (The integer
// prompt is drawn by the app: core/integer_prompt.h.)
class SystemServices {
 public:
  virtual ~SystemServices() = default;
  virtual std::string clipboard_get() = 0;
  virtual void clipboard_set(const std::string& text) = 0;
  virtual bool clipboard_has_text() = 0;
  // Reads the clipboard for a paste and hands its text ("" when it holds none) to `done`: here
  // at once; where reading takes a moment (a browser), during a later poll of events.
  virtual void clipboard_read(std::function<void(const std::string& text)> done) {
    done(clipboard_has_text() ? clipboard_get() : std::string());
  }
  // Opens a link in the system browser; returns false when that failed.
  virtual bool open_url(const std::string& url) = 0;
  // The links opened so far where no browser exists (headless runs), oldest first; empty where
  // a real browser took them.
  virtual std::vector<std::string> opened_urls() const { return {}; }
  virtual void message_box(const std::string& title, const std::string& text) = 0;
  // The latest message boxes (up to 100) where none can be shown (headless runs), oldest first,
  // each as its title, a line feed and its text; empty where the system showed them.
  virtual std::vector<std::string> shown_messages() const { return {}; }
  // The whole display of the device, in pixels; the app's screen is the room it is given on it.
  struct DisplaySize {
    int width = 0, height = 0;
  };
  virtual DisplaySize display_size() = 0;
  // The operating system's version, as the system reports it.
  virtual std::string os_version() = 0;
  virtual bool network_available() = 0;
  // The device's network coming or going, as the emulated device (--no-network, a script's
  // "network on|off") decides it.
  virtual void set_network_available(bool up) = 0;
  // What the app is, should the system start it again at once for a new screen size (the
  // browser does when the phone turns): unlocked (no PIN screen up), and the map row open (-1:
  // none). Told every frame; a desktop window keeps its size and needs none of it.
  struct ResumeState {
    bool unlocked = false;
    int map_row = -1;
  };
  virtual void keep_resume_state(const ResumeState& /*state*/) {}
  // The clock that dates things (a map's last opening, a kept copy); a test may set another.
  std::function<std::time_t()> now = [] { return std::time(nullptr); };
};
