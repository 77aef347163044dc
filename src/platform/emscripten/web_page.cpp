// The page's events and services. web_platform.js listens to the page and calls
// terravo_page_event; the events wait in a queue until the next frame's poll moves them into the
// app's, except while the page is being hidden or left, when web_platform.js runs that frame at
// once (a hidden page gets no more animation frames).
//
// [x] hidden page: the app goes to the background (everything saved); shown again: resumes
// [x] page left (pagehide): the app quits with a save
// [x] BACK: the browser's back (a history entry of the app's own) and Escape
// [x] clipboard through navigator.clipboard; what a paste or a read brings arrives between frames,
//     and a paste of the app waits for its read (the text of the moment, not the last one known)
// [x] links in a new tab; network state from navigator.onLine and its events
// [x] a turned screen: the page starts again at the new size, told (--turned) whether the app
//     was unlocked and which map was open
#include "web_page.h"

#include <emscripten.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "web_keyboard.h"
#include "web_storage.h"

extern "C" {
int terravo_page_online();
int terravo_page_open_tab(const char* url);
void terravo_page_clipboard_write(const char* text);
int terravo_page_clipboard_read();
char* terravo_page_user_agent();
void terravo_page_watch();
}

namespace web_page {
namespace {

// The codes web_platform.js reports the page's events with.
enum PageEvent { page_back = 1, page_hidden, page_shown, page_left, page_online, page_offline };

std::deque<int> pending;
std::string clipboard_text;
// What the start after a turn of the screen gets as its --turned: the map row open, or "none";
// "" while the app is locked (that start asks for the PIN).
std::string resume_note;

// The app's pastes waiting for their reads of the clipboard, by the number of the read.
struct ClipboardRead {
  std::function<void(const std::string&)> done;
  bool answered = false;
};
std::map<int, ClipboardRead> clipboard_reads;

void answer_clipboard_read(int ask) {
  auto it = clipboard_reads.find(ask);
  if (it != clipboard_reads.end()) it->second.answered = true;
}

// The answered reads, in the order they were asked for, with the text known by then.
void deliver_clipboard_reads() {
  while (!clipboard_reads.empty() && clipboard_reads.begin()->second.answered) {
    auto done = std::move(clipboard_reads.begin()->second.done);
    clipboard_reads.erase(clipboard_reads.begin());
    done(clipboard_text);
  }
}

std::string user_agent() {
  std::unique_ptr<char, decltype(&std::free)> ua(terravo_page_user_agent(), &std::free);
  return ua ? std::string(ua.get()) : std::string();
}

class WebSystem : public SystemServices {
 public:
  std::string clipboard_get() override {
    terravo_page_clipboard_read();
    return clipboard_text;
  }
  void clipboard_set(const std::string& text) override {
    clipboard_text = text;
    terravo_page_clipboard_write(text.c_str());
  }
  bool clipboard_has_text() override { return !clipboard_text.empty(); }
  // A refused read (no permission, a page out of focus) gives the last text known: a paste into
  // the page, or what the app copied.
  void clipboard_read(std::function<void(const std::string&)> done) override {
    int ask = terravo_page_clipboard_read();
    clipboard_reads[ask] = {std::move(done), ask == 0};
  }
  bool open_url(const std::string& url) override {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    opened_.push_back(url);
    return terravo_page_open_tab(url.c_str()) != 0;
  }
  std::vector<std::string> opened_urls() const override { return opened_; }
  // The page shows no system dialog: the message goes to the console (and the app's log).
  void message_box(const std::string& title, const std::string& text) override {
    if (shown_.size() >= 100) shown_.erase(shown_.begin());
    shown_.push_back(title + "\n" + text);
    emscripten_log(EM_LOG_CONSOLE, "%s: %s", title.c_str(), text.c_str());
  }
  std::vector<std::string> shown_messages() const override { return shown_; }
  void keep_resume_state(const ResumeState& state) override {
    if (!state.unlocked)
      resume_note.clear();
    else
      resume_note = state.map_row >= 0 ? std::to_string(state.map_row) : "none";
  }
  DisplaySize display_size() override {
    double ratio = emscripten_get_device_pixel_ratio();
    int w = EM_ASM_INT({ return screen.width; });
    int h = EM_ASM_INT({ return screen.height; });
    return {static_cast<int>(w * ratio + 0.5), static_cast<int>(h * ratio + 0.5)};
  }
  std::string os_version() override { return user_agent(); }
  bool network_available() override { return network_ && online(); }
  void set_network_available(bool up) override { network_ = up; }

 private:
  std::vector<std::string> opened_, shown_;
  bool network_ = true;
};

void push(EventQueue& q, EventKind kind) {
  Event e;
  e.kind = kind;
  q.push(std::move(e));
}

class WebBackend : public Backend {
 public:
  explicit WebBackend(std::unique_ptr<Backend> drawing) : drawing_(std::move(drawing)) {
    terravo_page_watch();
    web_storage::estimate_free_space();
    web_keyboard::start([this](EventQueue& q) { drawing_->poll_events(q); });
  }
  ~WebBackend() override { web_keyboard::stop(); }
  Renderer& renderer() override { return drawing_->renderer(); }
  SystemServices& system() override { return system_; }
  ImageDecoder& image_decoder() override { return drawing_->image_decoder(); }
  void poll_events(EventQueue& q) override {
    web_keyboard::poll(q);
    drawing_->poll_events(q);
    deliver_clipboard_reads();
    while (!pending.empty()) {
      int e = pending.front();
      pending.pop_front();
      switch (e) {
        case page_back: push(q, EventKind::back); break;
        case page_hidden: push(q, EventKind::background); break;
        case page_shown: push(q, EventKind::resume); break;
        case page_left: push(q, EventKind::quit); break;
        default: break;  // the network's state is asked for when needed
      }
    }
  }
  void follow_keyboard(KeyboardService& kb) override { web_keyboard::follow(kb); }
  void present() override { drawing_->present(); }
  bool headless() const override { return drawing_->headless(); }

 private:
  std::unique_ptr<Backend> drawing_;
  WebSystem system_;
};

}  // namespace

bool online() { return terravo_page_online() != 0; }

std::unique_ptr<Backend> make_web_backend(std::unique_ptr<Backend> drawing) {
  return std::make_unique<WebBackend>(std::move(drawing));
}

}  // namespace web_page

extern "C" {

EMSCRIPTEN_KEEPALIVE void terravo_page_event(int kind) { web_page::pending.push_back(kind); }

// Around a frame web_platform.js runs from a page event: the frame may wait for the store's
// writer, so the writer does not wait for the copy to IndexedDB then; once the frame is over,
// everything it saved is copied.
EMSCRIPTEN_KEEPALIVE void terravo_page_saving(int begins) {
  web_storage::main_thread_waits(begins != 0);
  if (!begins) web_storage::keep_all();
}

// The newest text wins, whichever read or paste brought it; `ask` 0 is a paste into the page.
EMSCRIPTEN_KEEPALIVE void terravo_page_clipboard_text(int ask, const char* text) {
  web_page::clipboard_text = text;
  web_page::answer_clipboard_read(ask);
}

EMSCRIPTEN_KEEPALIVE const char* terravo_page_resume_note() {
  return web_page::resume_note.c_str();
}

EMSCRIPTEN_KEEPALIVE void terravo_page_clipboard_refused(int ask) {
  web_page::answer_clipboard_read(ask);
}
}
