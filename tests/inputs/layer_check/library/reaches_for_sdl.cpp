// A library file that reaches for SDL: the layer check must refuse it.
#include <SDL2/SDL.h>
