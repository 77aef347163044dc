#pragma once

struct LibraryState {
  // The search bar's height as the library grid lays it out.
  double search_bar_h = 50;
};
