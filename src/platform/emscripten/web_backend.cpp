// Stub until the browser's backend lands (see README.md here): SDL's backend on the page's canvas,
// with nothing of the page around it.
#include "../platform.h"

std::unique_ptr<Backend> make_backend(const LaunchOptions& o, std::string& error) {
  return make_sdl_backend(o, error);
}
