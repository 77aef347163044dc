/*
 * Steps through the rows with one running position p, so that a measuring pass without a sink and
 * a drawing pass with one advance alike.
 */
#include "dnc_layout.h"

double dnc_layout_walk(const Table& list, const DncLook& look, Renderer& r, const DncSink& sink) {
  double p = 0;
  std::string previous_street;
  for (int row = 0; row < list.height(); ++row) {
    std::string street = list.text(0, row), entry = list.text(1, row), date = list.text(2, row);
    if (street != previous_street) {
      if (row > 0) p += look.body_row;
      if (sink) sink(DncPart::street, street, 0, p);
      p += look.body_row;
      previous_street = street;
    }
    if (sink) {
      sink(DncPart::entry, entry, 0, p);
      sink(DncPart::date, date, look.body_width, p);
    }
    // The date adds no height, as it shares the entry's first line.
    p += 1.2 * r.text_height(look.body_font, entry, static_cast<float>(look.wrap_width));
  }
  return p;
}
