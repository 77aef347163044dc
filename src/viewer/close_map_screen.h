#pragma once

class Component;

// Closes the map screen and every component of it, saving the notes and the drawing and
// stamping the map's date. `capture` 1 slides a picture of the screen away over the library
// (back icon, BACK key); 0 closes at once (the page was dragged off). `caller` is tinted first
// and destroyed last.
void close_map_screen(Component* caller, int capture);
