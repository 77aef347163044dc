// A page that runs the browser edition's HTTP client and data folder on their own, without the
// app around them, so that the browser tests can drive them request by request. Each function
// is called from the test through the page; reports go to `Module.reports` as JSON.
#include <emscripten.h>
#include <emscripten/threading.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/emscripten/fetch_http.h"
#include "platform/emscripten/web_page.h"
#include "platform/emscripten/web_storage.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

std::unique_ptr<http::Client> client;

std::string json_text(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

void report(const http::Completion& c) {
  const char* state = c.state == http::State::in_progress ? "progress"
                      : c.state == http::State::done      ? "done"
                                                          : "failed";
  std::string line =
      "{\"id\":" + std::to_string(c.id) + ",\"state\":\"" + state +
      "\",\"status\":" + std::to_string(c.status) + ",\"bytes\":" + std::to_string(c.bytes) +
      ",\"total\":" + std::to_string(c.total) + ",\"body\":" + json_text(c.body) +
      ",\"saved\":" + json_text(c.saved_path) + ",\"error\":" + json_text(c.error) + "}";
  EM_ASM({ Module.reports.push(JSON.parse(UTF8ToString($0))); }, line.c_str());
}

void written_on_thread(int ok) {
  EM_ASM({ Module.threadWrites.push({ok : $0, at : performance.now()}); }, ok);
}

// Stands for SDL's backend under the page's: it has no events of its own and draws nothing.
class NoDrawing : public Backend {
 public:
  Renderer& renderer() override { std::abort(); }
  SystemServices& system() override { std::abort(); }
  ImageDecoder& image_decoder() override { std::abort(); }
  void poll_events(EventQueue&) override {}
  void present() override {}
  bool headless() const override { return false; }
};

std::unique_ptr<Backend> page;
long frames = 0;

const char* event_name(EventKind k) {
  switch (k) {
    case EventKind::back: return "back";
    case EventKind::background: return "background";
    case EventKind::resume: return "resume";
    case EventKind::quit: return "quit";
    default: return "other";
  }
}

// One frame of the page: its events are recorded; going to the background or quitting saves
// "/data/saved.txt" on a thread and waits for it, as the app's frame waits for the store's writer.
void frame() {
  ++frames;
  EventQueue q;
  page->poll_events(q);
  Event e;
  while (q.pop(e)) {
    bool saves = e.kind == EventKind::background || e.kind == EventKind::quit;
    bool saved = false;
    if (saves) {
      std::string text = std::string(event_name(e.kind)) + " " + std::to_string(frames);
      std::thread writer([&] { saved = files::write_atomic("/data/saved.txt", text); });
      writer.join();
    }
    EM_ASM({ Module.events.push({kind : UTF8ToString($0), frame : $1, saved : $2}); },
           event_name(e.kind), frames, saved ? 1 : 0);
  }
}

}  // namespace

extern "C" {

// Starts the page's backend and a frame loop on the page's animation frames.
EMSCRIPTEN_KEEPALIVE void probe_page() {
  page = web_page::make_web_backend(std::make_unique<NoDrawing>());
  files::set_after_write([](const std::string& fs_path) { web_storage::keep(fs_path); });
  emscripten_set_main_loop(frame, 0, 0);
}

EMSCRIPTEN_KEEPALIVE double probe_frames() { return static_cast<double>(frames); }

// The page's system services.
EMSCRIPTEN_KEEPALIVE int probe_open_url(const char* url) {
  return page->system().open_url(url) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int probe_network_available() {
  return page->system().network_available() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE char* probe_clipboard_get() {
  std::string t = page->system().clipboard_get();
  char* out = static_cast<char*>(std::malloc(t.size() + 1));
  std::memcpy(out, t.c_str(), t.size() + 1);
  return out;
}
EMSCRIPTEN_KEEPALIVE void probe_clipboard_set(const char* text) {
  page->system().clipboard_set(text);
}

// Limits in seconds; 0 keeps the client's own.
EMSCRIPTEN_KEEPALIVE void probe_client(int timeout_s, int text_cap, double free_bytes) {
  http::ClientOptions o;
  if (timeout_s > 0) o.limits.connect_timeout_s = o.limits.low_speed_time_s = timeout_s;
  if (text_cap > 0) o.limits.text_cap = text_cap;
  if (free_bytes >= 0)
    o.free_space = [free_bytes](const std::string&) {
      return static_cast<std::int64_t>(free_bytes);
    };
  client = http::make_client(std::move(o));
}

EMSCRIPTEN_KEEPALIVE double probe_start(const char* url, const char* save_to, const char* form,
                                        double expected) {
  http::Request r;
  r.url = url;
  r.save_to = save_to;
  r.post_form = form;
  r.expected_size = static_cast<std::int64_t>(expected);
  return static_cast<double>(client->start(r, report));
}

EMSCRIPTEN_KEEPALIVE void probe_cancel(double id) {
  client->cancel(static_cast<http::RequestId>(id));
}
EMSCRIPTEN_KEEPALIVE void probe_poll() { client->poll(); }
EMSCRIPTEN_KEEPALIVE int probe_active() { return static_cast<int>(client->active()); }
EMSCRIPTEN_KEEPALIVE void probe_network(int on) { client->set_network_enabled(on != 0); }

// The data folder, as the app's writes reach it.
EMSCRIPTEN_KEEPALIVE void probe_keep_writes() {
  files::set_after_write([](const std::string& fs_path) { web_storage::keep(fs_path); });
}

EMSCRIPTEN_KEEPALIVE int probe_write(const char* path, const char* text) {
  return files::write_atomic(path, text) ? 1 : 0;
}

// Writes as the store's writer does, on a thread of its own; the outcome (1, or the error's
// number negated) is pushed to `Module.threadWrites` right after the write returns.
EMSCRIPTEN_KEEPALIVE void probe_write_on_thread(const char* path, const char* text) {
  std::thread([p = std::string(path), t = std::string(text)] {
    std::error_code ec;
    bool ok = files::write_atomic(p, t, ec);
    emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_VI, written_on_thread,
                                                ok ? 1 : -ec.value());
  }).detach();
}

EMSCRIPTEN_KEEPALIVE double probe_free_bytes() {
  return static_cast<double>(web_storage::free_bytes());
}
}

int main() {
  EM_ASM({
    Module.reports = [];
    Module.threadWrites = [];
    Module.events = [];
    Module.ready = true;
  });
  emscripten_exit_with_live_runtime();
}
