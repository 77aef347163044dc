#pragma once

// Whether the map screen is up, and which catalogue row it shows.
struct MapScreenFacts {
  int open = 0;
  int row = 0;
};
