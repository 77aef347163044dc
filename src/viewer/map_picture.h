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
  // A picture being decoded may first show the decoder's own level (`previewing`) while that is
  // resampled to the fitted size.
  enum class State { decoding, previewing, ready, failed };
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
    return (state == State::ready || state == State::previewing) && !levels.empty();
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

// What a worker makes of a row's files: the levels' pixels and the drawing's, for the frame
// thread to upload.
struct DecodedPicture {
  DecodeStatus status = DecodeStatus::no_file;
  ImageInfo info;
  std::vector<Pixels> levels;
  DecodeStatus drawing_status = DecodeStatus::no_file;
  ImageInfo drawing_info;
  Pixels drawing;
};

// Receives, on the worker, the level the decoder made (the DCT or a power-of-two reduction that
// covers the fitted size) before it is resampled: something to show a few milliseconds sooner.
using PicturePreview = std::function<void(const ImageInfo&, std::shared_ptr<const Pixels>)>;

// Decodes a map at the fitted size for `box` (the DCT or a power-of-two reduction that still
// covers it, then an area resample to it) and its saved drawing, if `drawing_path` names one.
// The rows stream from the decoder through the resampler, unless a preview is asked for and the
// decoder's level is no more than 4 times smaller than the scan: that level is then held whole,
// shown, and resampled. Runs on a worker.
DecodedPicture decode_map_picture(ImageDecoder& decoder, const std::string& fs_path,
                                  const std::string& drawing_path, FitBox box,
                                  const std::atomic<bool>& cancelled,
                                  const PicturePreview& preview = nullptr);
