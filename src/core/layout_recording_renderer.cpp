/*
 * Draws through the inner renderer first and then, only for drawing that lands on the screen of a
 * recorded frame, reports opaque fills, text boxes and new clips to the layout report.
 */
#include "layout_recording_renderer.h"

void LayoutRecordingRenderer::opaque_area(float x1, float y1, float x2, float y2, float alpha) {
  // A fill that lets what lies under it show through hides nothing, so it is not reported as a
  // cover.
  if (recording_screen() && alpha >= 0.99f) report_->cover(LayoutRect::corners(x1, y1, x2, y2));
}

void LayoutRecordingRenderer::fill_rect(float x1, float y1, float x2, float y2, Colour c,
                                        float alpha) {
  r_.fill_rect(x1, y1, x2, y2, c, alpha);
  opaque_area(x1, y1, x2, y2, alpha);
}

void LayoutRecordingRenderer::fill_round_rect(float x1, float y1, float x2, float y2, float radius,
                                              Colour c, float alpha) {
  r_.fill_round_rect(x1, y1, x2, y2, radius, c, alpha);
  opaque_area(x1, y1, x2, y2, alpha);
}

void LayoutRecordingRenderer::draw_text(const std::string& text, float x, float y, Font f, HAlign h,
                                        VAlign v, Colour c, float alpha, float wrap_width) {
  r_.draw_text(text, x, y, f, h, v, c, alpha, wrap_width);
  if (!recording_screen() || alpha <= 0.01f || text.empty()) return;
  double w = r_.text_width(f, text, wrap_width);
  double ht = r_.text_height(f, text, wrap_width);
  // The anchor becomes a top-left corner: text 40 wide centred at x = 100 starts at 80, and
  // right-aligned there it starts at 60.
  double left = h == HAlign::left ? x : h == HAlign::centre ? x - w / 2 : x - w;
  double top = v == VAlign::top ? y : v == VAlign::middle ? y - ht / 2 : y - ht;
  report_->text(text, {left, top, w, ht});
}

void LayoutRecordingRenderer::set_clip(int x, int y, int w, int h) {
  r_.set_clip(x, y, w, h);
  if (recording_screen()) report_->set_clip({double(x), double(y), double(w), double(h)});
}

void LayoutRecordingRenderer::clear_clip() {
  r_.clear_clip();
  if (report_) report_->clear_clip();
}
