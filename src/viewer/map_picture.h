#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../core/background_work.h"
#include "../platform/image_decoder.h"
#include "../platform/renderer.h"

// The order in which the map screen's decodes run: lower first.
enum class DecodePriority { current = 0, tiles = 1, swipe_side = 2, other_side = 3 };

// The viewport a map is fitted into: the screen's width and the height below the title bar.
struct FitBox {
  double width = 0, height = 0;
};

// The scale at which a map of `width` x `height` pixels, upright, fits the box.
double fitted_scale(int width, int height, FitBox box);

// The map image of one catalogue row as the map screen holds it: decoded once, at the size the
// map is fitted to on this screen, with halves of it for smaller scales, and the row's saved
// drawing beside it. Every level is drawn at the image's full size, so that the map's geometry
// (fit, pinch, edges) is that of the scan whatever was decoded.
struct MapPicture {
  // The fitted level arrives first and is shown at once (`fitted`); its halves and the drawing
  // follow (`ready`).
  enum class State { decoding, fitted, ready, failed };
  int row = -1;
  State state = State::decoding;
  BackgroundWork::JobId job = 0;
  std::string fs_path;
  ImageInfo info;
  struct Level {
    ImageRef image;
    int width = 0, height = 0;  // its pixels
  };
  // [0] the fitted size; each next one half the one before.
  std::vector<Level> levels;
  ImageRef drawing;

  bool ready() const {
    return (state == State::ready || state == State::fitted) && !levels.empty();
  }
  // Decoded for good, or failed: nothing for it is under way.
  bool settled() const { return state == State::ready || state == State::failed; }
  std::size_t bytes() const;
  // Level 0's pixels per full-size pixel.
  double resolution() const;
  // The level to draw at `scale` (screen pixels per full-size pixel): the smallest one that is
  // drawn at no less than half its size, so that linear sampling sees every pixel.
  const ImageRef& level_for(double scale) const;
};

// What a worker makes of a row's files once the fitted level is out: its halves and the
// drawing's pixels, for the frame thread to upload (or why there is nothing).
struct DecodedPicture {
  DecodeStatus status = DecodeStatus::no_file;
  ImageInfo info;
  std::vector<Pixels> halves;
  DecodeStatus drawing_status = DecodeStatus::no_file;
  ImageInfo drawing_info;
  Pixels drawing;
};

// Receives, on the worker, the fitted level as soon as it is made, to be shown while its halves
// are made from it: the frame thread uploads the pixels as the worker reads them.
using FittedLevel = std::function<void(const ImageInfo&, std::shared_ptr<const Pixels>)>;

// Decodes a map at the fitted size for `box` (the DCT or a power-of-two reduction that still
// covers it, streamed row by row through an area resample to it), hands that level to
// `fitted`, then makes its halves and decodes the saved drawing, if `drawing_path` names one.
// Runs on a worker.
DecodedPicture decode_map_picture(ImageDecoder& decoder, const std::string& fs_path,
                                  const std::string& drawing_path, FitBox box,
                                  const std::atomic<bool>& cancelled, const FittedLevel& fitted);
