#pragma once
#include <string>

#include "../core/layout_report.h"
#include "../core/world.h"
#include "../platform/renderer.h"

// The accent colour that pressed icons and active controls take.
constexpr Colour bar_icon_blue = make_colour(21, 126, 251);

// Side of the icons in the map title bar: half the bar's height (the icon art is square).
double bar_icon_size();
// Vertical centre of the title bar.
double bar_icon_y();

// An icon in the map title bar. Its x follows the bar's offset every frame, anchored to the left
// or the right edge of the page at a multiple of its own width, so that the title can be laid out
// between the icons before any of them does anything.
class BarIcon : public Component, public LayoutSource {
 public:
  enum class Edge { left, right };
  BarIcon(std::string icon, Edge edge, double widths)
      : icon_(std::move(icon)), edge_(edge), widths_(widths) {}

  void create() override;
  void update() override { follow_bar(); }
  void draw() override;
  void report_layout(LayoutReport& report) const override;

  // Where a press takes the icon: its column of the bar, from the edge or from halfway to its
  // neighbour, at least a finger's size either way.
  LayoutRect touch_area() const;
  bool touched(double px, double py) const;

  // Moves the icon to its place in the bar; nothing while no bar exists.
  void follow_bar();
  Edge edge() const { return edge_; }
  // How far from its edge the icon stands, in its own widths.
  double widths() const { return widths_; }

  // The moments of the map screen that an icon's panel follows: the page has slid in; a swipe
  // has moved on to another map (`open_map_row` names it); that map has taken the screen.
  virtual void page_arrived() {}
  virtual void map_swiped() {}
  virtual void map_changed() {}

  double width = 0;
  double height = 0;
  Colour col = c_grey;

 protected:
  ImageRef image_;

 private:
  std::string icon_;
  Edge edge_;
  double widths_;
};
