/*
 * Lets the user paint on a layer over the map, from the press that starts a session to the saving
 * of the drawing. While a session runs, `update` passes the frame's input through gestures, then
 * tools, then the stroke, and each stage relies on what the one before has decided. Strokes go
 * into `layer` and into `history` alike, so that undo can draw the layer again from its steps.
 * `empty_surface` goes along with both and tells `save_drawing` whether to write a file or remove
 * it. Ending a session saves or fades through timers, not at once.
 */
#include "painting.h"

#include <algorithm>
#include <cmath>

#include "../core/app.h"
#include "../core/catalogue.h"
#include "../core/metrics.h"
#include "../core/modal_layers.h"
#include "../core/store.h"
#include "../dialogs/dialog.h"
#include "../dialogs/show_dialog.h"
#include "../platform/files.h"
#include "../viewer/map_title_bar.h"
#include "../viewer/map_view.h"
#include "../viewer/viewer_state.h"
#include "map_panels.h"
#include "notes_editor.h"

namespace {

constexpr std::array<Colour, 17> rainbow_colours = {
    make_colour(255, 55, 55),  make_colour(255, 107, 55), make_colour(255, 168, 55),
    make_colour(255, 254, 55), make_colour(248, 255, 55), make_colour(177, 255, 55),
    make_colour(111, 255, 55), make_colour(55, 255, 196), make_colour(55, 255, 240),
    make_colour(55, 215, 255), make_colour(55, 140, 255), make_colour(70, 55, 255),
    make_colour(93, 55, 255),  make_colour(182, 55, 255), make_colour(248, 55, 255),
    make_colour(255, 55, 159), make_colour(255, 55, 93)};

const char* not_saved_title = "Not saved";

// The "0" counts as none because `delete_saved_file` puts the number 0 in the cell.
bool is_no_drawing(const Cell& c) {
  std::string t = cell_text(c);
  return t.empty() || t == "0";
}

}  // namespace

void Painting::create() {
  BarIcon::create();
  App& a = app();
  mode = "draw";
  brush_colour = a.settings.last_brush_colour;
  width = layout_unit_h(1.95);
  layer_top = drawing_layer_top();
  // The middle of the area below `layer_top`: with a height of 2000 and a top of 200 it is 1100.
  swipe_image_y = std::round(a.screen.h / 2.0 + layer_top / 2);
  rainbow = rainbow_colours;
  rainbow_step = 0;
  tools.layout();
  hand_ =
      MultiFingerTap(static_cast<int>(std::round(0.4 * App::frames_per_second)), layout_unit_w(4));
  if (a.settings.save_map_drawings) layer = create_paint_surface();
}

void Painting::map_changed() {
  free_layer();
  layer = create_paint_surface();
}

// Returns the layer to use, which the caller assigns. When saving is off, no drawing is named, its
// file is gone or it fails to load, that is the present `layer`, so the assignment changes nothing
// and `empty_surface` keeps its value.
SurfaceRef Painting::create_paint_surface() {
  App& a = app();
  if (!a.settings.save_map_drawings) return layer;
  const Cell& saved = a.tables.catalogue.get(col::drawing, a.map_screen.row);
  if (is_no_drawing(saved) || !files::exists(cell_text(saved))) return layer;
  SurfaceRef loaded = load_drawing_layer(cell_text(saved));
  if (!loaded) {
    log_line("Could not load the drawing " + cell_text(saved));
    return layer;
  }
  empty_surface = 0;
  return loaded;
}

void Painting::update() {
  follow_bar();
  App& a = app();
  auto* bar = a.world.find<MapTitleBar>();
  // Once the map screen is closing, the tool only waits for its save.
  if (!bar) return;
  // Follows the title bar only while the bar is see-through; at full opacity `layer_alpha` is left
  // to the fade timer.
  if (bar->bg_a < 1) layer_alpha = bar->bg_a;
  if (modal_layer_up()) return;
  rebuild_lost_layer();
  // The return below keeps this press from also reaching the tools. During a fade the press starts
  // nothing, as the timer is still going to free the layer.
  if (press_on_icon()) {
    if (active)
      end_painting();
    else if (!fading)
      start_painting();
    return;
  }
  if (active && a.input.back_pressed) {
    // The press is used up here, so that the title bar does not also close the map screen.
    a.input.back_pressed = false;
    end_painting();
    return;
  }
  if (!a.state<ViewerState>().painting_on) return;
  follow_gestures();
  use_tools();
  stroke();
}

void Painting::rebuild_lost_layer() {
  App& a = app();
  // The history goes with the lost layer, and the replacement is read from the saved file, so
  // strokes not yet saved do not come back.
  if (layer && !layer->valid()) {
    layer.reset();
    history.reset();
  }
  if (!layer && a.settings.save_map_drawings &&
      !a.tables.catalogue.text(col::drawing, a.map_screen.row).empty())
    layer = create_paint_surface();
}

void Painting::report_layout(LayoutReport& report) const {
  BarIcon::report_layout(report);
  if (active && layer_alpha > 0.5) tools.report(report);
}

bool Painting::press_on_icon() const {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  return p.pressed && touched(p.x, p.y);
}

void Painting::start_painting() {
  App& a = app();
  close_notes_for_panel();
  hide_dnc_for_panel();
  active = 1;
  a.state<ViewerState>().painting_on = 1;
  col = bar_icon_blue;
  // A layer already on screen is painted on further; otherwise the saved drawing is loaded, and a
  // blank layer is the last resort.
  if (!layer || !layer->valid()) {
    const Cell& saved = a.tables.catalogue.get(col::drawing, a.map_screen.row);
    if (a.settings.save_map_drawings && !is_no_drawing(saved))
      layer = load_drawing_layer(cell_text(saved));
    if (!layer || !layer->valid()) layer = new_drawing_layer();
    empty_surface = 0;
  }
  released = 2;
  pressed_below_tools = 0;
  history.reset();
  log_line("Painting started");
}

void Painting::keep_colour() {
  App& a = app();
  a.settings.last_brush_colour = brush_colour;
  store_save_key("data", "global.lastDrawingColUsed", static_cast<double>(brush_colour));
}

void Painting::end_painting() {
  App& a = app();
  keep_colour();
  mode = "draw";
  active = 0;
  sizing = picking = clear_held = 0;
  history.reset();
  // With saving on, the drawing stays visible and is written when the timer fires. With saving
  // off, it fades out and is then freed.
  if (a.settings.save_map_drawings) {
    fading = 0;
    arm(save_timer, 1);
  } else {
    arm(fade_timer, 1);
    fading = 1;
  }
  destroy_after_save = 0;
  a.state<ViewerState>().painting_on = 0;
  col = c_grey;
}

void Painting::timer(int n) {
  App& a = app();
  if (n == fade_timer) {
    if (layer_alpha > 0) {
      layer_alpha = std::max(0.0, layer_alpha - 0.05);
      // Repeated steps of 0.05 can leave a tiny remainder instead of 0, which would cost another
      // round. From 1, twenty rounds reach 0 and the next one frees the layer and sets the opacity
      // back to 1.
      if (layer_alpha < 1e-9) layer_alpha = 0;
      arm(fade_timer, 1);
      return;
    }
    fading = 0;
    layer_alpha = 1;
    free_layer();
  } else if (n == save_timer) {
    // Closing the map screen while painting ends painting here.
    if (destroy_after_save && active) {
      keep_colour();
      active = 0;
      history.reset();
    }
    bool saved = save_drawing();
    // A drawing that could not be saved stays on screen rather than fade into the old one.
    if (!saved && fading && armed(fade_timer)) {
      disarm(fade_timer);
      fading = 0;
      layer_alpha = 1;
    }
    if (destroy_after_save) {
      free_layer();
      a.world.destroy(this);
    }
  } else if (n == end_for_panel_timer) {
    if (!active) return;
    keep_colour();
    destroy_after_save = 0;
    active = 0;
    sizing = picking = clear_held = 0;
    history.reset();
    arm(save_timer, 1);
    // Set later than the save, so that a failed save finds the fade still waiting and can call it
    // off.
    arm(fade_timer, 2);
    a.state<ViewerState>().painting_on = 0;
    col = c_grey;
    mode = "draw";
    fading = 1;
  }
}

void Painting::destroyed() {
  // The app closing while painting, or before a save that was asked for, keeps the drawing.
  if (active || armed(save_timer)) {
    if (active) keep_colour();
    save_drawing(false);
  }
  layer.reset();
  history.reset();
}

// Returns false only when writing failed; having nothing to save counts as success. `tell` is
// false when the tool is being destroyed, so no dialog is opened then.
bool Painting::save_drawing(bool tell) {
  App& a = app();
  if (!a.settings.save_map_drawings || !layer || !layer->valid()) return true;
  int row = a.map_screen.row;
  std::string path = drawing_path(row);
  if (empty_surface) {
    // A cleared drawing leaves no file; its path stays named, and readers find none.
    delete_saved_file(row);
    // `delete_saved_file` may have set this cell to 0, so the path has to be written after it.
    save_catalogue_cell(col::drawing, row, path);
    return true;
  }
  std::string reason;
  if (!write_drawing(*layer, path, reason)) {
    log_line("The drawing of map row " + std::to_string(row) + " could not be saved: " + reason);
    if (tell) tell_not_saved(reason);
    return false;
  }
  save_catalogue_cell(col::drawing, row, path);
  log_line("Saved the drawing of map row " + std::to_string(row));
  return true;
}

// One such dialog at a time: a further failure while it is open adds none.
void Painting::tell_not_saved(const std::string& reason) {
  App& a = app();
  for (auto* d : a.world.all<Dialog>())
    if (d->body_title == not_saved_title) return;
  std::string text = "The drawing could not be saved: " + reason + ".";
  if (!destroy_after_save)
    text += " It stays on the map and is saved again when painting ends.";
  else if (files::exists(drawing_path(a.map_screen.row)))
    text += " The drawing saved before is kept as it was.";
  show_dialog("message", not_saved_title, text);
}

void Painting::delete_saved_file(int row) {
  std::string path = drawing_path(row);
  if (!files::exists(path)) return;
  if (files::remove_file(path))
    save_catalogue_cell(col::drawing, row, 0.0);
  else
    log_line("Could not delete the drawing " + path);
}

// Runs before `use_tools` and `stroke`, which both ask `hand_` whether this touch is a gesture.
// Clearing `pressed_below_tools` means that a finger left over from a gesture paints nothing until
// a new press.
void Painting::follow_gestures() {
  App& a = app();
  int tap = hand_.step(a.input);
  if (hand_.multi()) {
    // The fingers of a gesture paint nothing: a stroke that the first one began is taken back.
    if (history.stroke_under_way() && layer && layer->valid())
      empty_surface = history.drop_stroke(*layer);
    pressed_below_tools = 0;
  }
  if (tap == 2) undo();
  if (tap == 3) redo();
  // Keys wait until the finger is up, since undo draws the layer again from finished steps and
  // would wipe the stroke under way.
  if (a.input.finger[0].down) return;
  for (const KeyPress& k : a.input.keys)
    if (k.ctrl && (k.name == "z" || k.name == "Z")) {
      if (k.shift)
        redo();
      else
        undo();
    }
}

// Taking over the returned `empty_surface` matters after a clear: the file is already deleted, and
// undoing the clear lets the next save write it again.
void Painting::undo() {
  if (!layer || !layer->valid() || !history.can_undo()) return;
  empty_surface = history.undo(*layer);
  log_line("Undo in the drawing");
}

void Painting::redo() {
  if (!layer || !layer->valid() || !history.can_redo()) return;
  empty_surface = history.redo(*layer);
  log_line("Redo in the drawing");
}

// A frame can hold the end of one touch and the start of the next (a quick second tap): the
// finger is then down again, and the release is dealt with before the press.
void Painting::use_tools() {
  const Pointer& p = app().input.finger[0];
  bool touch_ended_before = p.released && p.down;
  if (touch_ended_before) sizing = picking = clear_held = 0;
  if (p.pressed && !sizing && !hand_.multi()) {
    if (tools.on_clear(p.x, p.y)) {
      if (!clear_held) {
        clear_held = 1;
        clear_drawing();
      }
    } else if (tools.on_eraser(p.x, p.y)) {
      mode = mode == "erase" ? "draw" : "erase";
    } else if (tools.on_size(p.x, p.y)) {
      sizing = 1;
    } else if (tools.on_strip(p.x, p.y)) {
      picking = 1;
      brush_colour = tools.colour_at(p.x);
    }
  }
  if (p.down) {
    if (picking && tools.on_strip(p.x, p.y)) brush_colour = tools.colour_at(p.x);
    // Sizing follows x anywhere on the screen, not just over the icon. With a `preview_width` of
    // 100, a factor of 0.5 gives a brush 50 wide.
    if (sizing && !picking) {
      preview_scale = tools.factor_at(p.x);
      width = tools.width_for(preview_scale);
    }
  }
  if (p.released && !touch_ended_before) sizing = picking = clear_held = 0;
}

void Painting::clear_drawing() {
  App& a = app();
  if (!layer || !layer->valid()) {
    layer = new_drawing_layer();
    return;
  }
  // The copy has to be taken before the layer is wiped, or undo would have nothing to go back to.
  history.keep_start(*layer, empty_surface);
  clear_drawing_layer(*layer);
  history.add_clear();
  empty_surface = 1;
  delete_saved_file(a.map_screen.row);
}

Colour Painting::next_colour() {
  Colour c = rainbow[static_cast<std::size_t>(rainbow_step)];
  rainbow_step = rainbow_step >= 16 ? 0 : rainbow_step + 1;
  return c;
}

// Paints one segment a frame, from the finger's last place to its present one. `released` counts
// down from 2, so the first two frames of a touch only record the place and the third paints the
// first segment; a shorter tap leaves no mark.
void Painting::stroke() {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  bool touch_ended_before = p.released && p.down;
  if (touch_ended_before) end_stroke();
  double lx = p.x - layer_x(), ly = p.y - layer_top;
  if (active) {
    if (p.down) {
      mxp = mx;
      myp = my;
    } else {
      mxp = lx;
      myp = ly;
    }
    mx = lx;
    my = ly;
  }
  if (p.pressed && p.y > tools.stroke_limit() && !hand_.multi()) pressed_below_tools = 1;
  if (p.down && pressed_below_tools) {
    if (layer && layer->valid() && released == 0 && !sizing) {
      history.keep_start(*layer, empty_surface);
      BrushSegment s{static_cast<float>(mxp), static_cast<float>(myp), static_cast<float>(mx),
                     static_cast<float>(my), brush_colour};
      // Erasing leaves `empty_surface` alone, as it adds nothing to a cleared layer; drawing sets
      // it to 0.
      Blend blend = Blend::erase;
      if (mode == "draw") {
        blend = Blend::normal;
        if (a.settings.rainbow_brush) s.colour = next_colour();
        empty_surface = 0;
      }
      // The history gets the same segment, width and blend as the layer, with the rainbow colour
      // already chosen, so a redo repeats the same colours.
      put_segment(*layer, s, static_cast<float>(width), blend);
      history.add_segment(s, static_cast<float>(width), blend);
    }
    if (released != 0) {
      --released;
      mx = mxp = lx;
      my = myp = ly;
    }
  }
  if (p.released && !touch_ended_before) end_stroke();
}

void Painting::end_stroke() {
  released = 2;
  pressed_below_tools = 0;
  history.end_stroke(empty_surface);
}

// The layer's left edge follows a swiped map: on a screen 1000 wide, a map centred at 300 gives
// -200. A map enlarged beyond `correct_scale` with no page offset keeps the layer at 0.
double Painting::layer_x() const {
  App& a = app();
  auto* map = a.world.find<MapView>();
  if (!map) return 0;
  auto* bar = a.world.find<MapTitleBar>();
  if (map->image_xscale > map->correct_scale && bar && bar->page_offset == 0) return 0;
  return map->x - a.screen.w / 2.0;
}

void Painting::draw_layer(double layer_left) const {
  if (layer && layer->valid() && layer_alpha > 0)
    app().r().draw_surface(*layer, static_cast<float>(layer_left), static_cast<float>(layer_top),
                           static_cast<float>(layer_alpha));
}

void Painting::draw_neighbours() const {
  App& a = app();
  auto* map = a.world.find<MapView>();
  if (!map) return;
  float screen_w = static_cast<float>(a.screen.w), centre_y = static_cast<float>(swipe_image_y);
  float alpha = static_cast<float>(layer_alpha);
  if (map->left_drawing_image)
    a.r().draw_image(*map->left_drawing_image, static_cast<float>(map->x) - screen_w, centre_y, 1,
                     1, 0, c_white, alpha);
  if (map->right_drawing_image)
    a.r().draw_image(*map->right_drawing_image, static_cast<float>(map->x) + screen_w, centre_y, 1,
                     1, 0, c_white, alpha);
}

void Painting::draw() {
  BarIcon::draw();
  App& a = app();
  if (!a.world.exists<MapTitleBar>()) return;
  // The notes editor, once nearly opaque, covers the drawing anyway.
  auto* editor = a.world.find<NotesEditor>();
  if (!editor || editor->textbox_alpha <= 0.9) draw_layer(layer_x());
  auto* map = a.world.find<MapView>();
  if (layer_alpha > 0 && a.settings.save_map_drawings && map && map->swiping &&
      map->swiped_past_deadzone)
    draw_neighbours();
  if (!active) return;
  tools.draw({static_cast<float>(layer_alpha), brush_colour, mode == "erase", clear_held != 0,
              sizing != 0});
  if (sizing) tools.draw_size_preview(brush_colour, preview_scale);
}
