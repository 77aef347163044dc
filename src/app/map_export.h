#pragma once
#include <string>

#include "../platform/platform.h"

// `terravo --export-map ROW OUT.png`: a territory card of one catalogue row, for printing. The
// map is drawn as the map screen shows it at its fitted scale, with its saved drawing over it
// exactly where the screen shows it, above a strip with the map's title and the date it was last
// opened. It runs headless and starts nothing else of the app: the store and the drawing are
// read, never written, and no launch is counted.
//
// The screen is `o.width` x `o.height` when a size was given; otherwise the screen the drawing
// was made on (the drawing layer's size tells it), or the default screen when the map has no
// drawing. The card is the screen's width wide, and the map area plus the strip high.
//
// Returns the process's exit code: 0 when the card was written, 1 with a message on stderr
// when it was not (no such row, an unreadable map image, a file that could not be written).
int export_map(const LaunchOptions& o, int row, const std::string& out_path);
