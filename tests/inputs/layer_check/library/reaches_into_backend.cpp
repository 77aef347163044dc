// A library file that reaches into a backend folder: the layer check must refuse it.
#include "../platform/sdl/sdl_renderer.h"
