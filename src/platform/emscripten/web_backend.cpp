// The browser edition's backend: SDL's on the page's canvas, with the page around it.
#include "../files.h"
#include "../platform.h"
#include "web_page.h"
#include "web_storage.h"

std::unique_ptr<Backend> make_backend(const LaunchOptions& o, std::string& error) {
  auto drawing = make_sdl_backend(o, error);
  if (!drawing) return nullptr;
  files::set_after_write([](const std::string& fs_path) { web_storage::keep(fs_path); });
  return web_page::make_web_backend(std::move(drawing));
}
