#pragma once
// Owners of SDL's handles: each frees its handle with the library's own function.
#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>

struct TextureDeleter {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct FontDeleter {
  void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct WindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
// A stream opened by SDL (a file) is closed; one the app made with SDL_AllocRW is only freed.
struct StreamCloser {
  void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};
struct StreamFreer {
  void operator()(SDL_RWops* rw) const { SDL_FreeRW(rw); }
};

using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using FileStreamPtr = std::unique_ptr<SDL_RWops, StreamCloser>;
using OwnStreamPtr = std::unique_ptr<SDL_RWops, StreamFreer>;
