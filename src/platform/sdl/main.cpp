// The platform owns main; the app starts from app_main, which a phone build calls too.
#include <SDL.h>

#include "../platform.h"

int main(int argc, char** argv) { return app_main(argc, argv); }
