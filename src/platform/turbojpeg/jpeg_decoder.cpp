// JPEG decoding on libjpeg-turbo. It decodes through the library's streaming interface rather
// than the one-call TurboJPEG interface, since that one needs the whole file in memory, writes
// the whole image at once and can neither cut out a region nor stop part-way: here the file is
// read as the decode goes, the DCT scales it (1/2, 1/4, 1/8), a region is cut with
// jpeg_crop_scanline and jpeg_skip_scanlines, rows come out as BGRX (the texture's layout, no
// 24-bit step), and a cancelled decode stops at the next row.
//
// [x] baseline and progressive JPEG, greyscale and YCbCr, any reduction (past 1/8 the DCT's
//     1/8 rows are averaged further)
// [x] corrupt or truncated data ends the decode (warnings count as errors); the library's memory
//     is capped, so a progressive file too large to buffer is refused, and so is one of more
//     than 500 scans
// [ ] a progressive file buffers its coefficients whole (2 bytes a sample: 144 MB for 8000 x
//     6000) while it decodes, at any reduction
// [ ] CMYK and YCCK files (refused as not an image this app shows)
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>

#include "../decode_run.h"

namespace {

// What libjpeg may allocate for one decode: a progressive scan buffers every coefficient of the
// image, which for 16000 x 16000 pixels would be 768 MB.
constexpr long max_library_memory = 256L << 20;

struct ErrorTrap {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void fail(j_common_ptr c) {
  std::longjmp(reinterpret_cast<ErrorTrap*>(c->err)->jump, 1);
}

// A progressive file may hold any number of scans, each a pass over the whole image: past this
// many it is taken for damaged (as TurboJPEG's scan limit does), not decoded for minutes.
constexpr int max_scans = 500;

void count_scans(j_common_ptr c) {
  if (c->is_decompressor && reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > max_scans)
    fail(c);
}

// A warning means damaged data (a bad Huffman code, a premature end of the file); decoding on
// would show grey or garbage, so it ends the decode as an error does.
void on_message(j_common_ptr c, int level) {
  if (level < 0) fail(c);
}

// The file, read in large pieces. libjpeg-turbo decodes Huffman data on its fast path only while
// a few kilobytes of input are buffered, which the library's own 4 KB stdio source seldom has.
// In the browser each read of a worker is a call to the page's main thread, which holds the
// files: fewer, larger pieces.
#ifdef __EMSCRIPTEN__
constexpr std::size_t source_bytes = std::size_t{4} << 20;
#else
constexpr std::size_t source_bytes = std::size_t{256} << 10;
#endif

struct FileSource {
  jpeg_source_mgr mgr;
  std::FILE* fp;
  JOCTET* buffer;
  bool at_start;
};

void init_source(j_decompress_ptr) {}
void term_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr c) {
  auto* src = reinterpret_cast<FileSource*>(c->src);
  std::size_t n = std::fread(src->buffer, 1, source_bytes, src->fp);
  if (n == 0) {
    if (src->at_start) ERREXIT(c, JERR_INPUT_EMPTY);
    // The file ends early: a warning (which ends the decode), then an end marker for the
    // library, as its own sources do.
    WARNMS(c, JWRN_JPEG_EOF);
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  }
  src->mgr.next_input_byte = src->buffer;
  src->mgr.bytes_in_buffer = n;
  src->at_start = false;
  return TRUE;
}

void skip_input_data(j_decompress_ptr c, long count) {
  auto* src = reinterpret_cast<FileSource*>(c->src);
  if (count <= 0) return;
  while (count > static_cast<long>(src->mgr.bytes_in_buffer)) {
    count -= static_cast<long>(src->mgr.bytes_in_buffer);
    fill_input_buffer(c);
  }
  src->mgr.next_input_byte += count;
  src->mgr.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void file_source(j_decompress_ptr c, std::FILE* fp) {
  auto* src = static_cast<FileSource*>((*c->mem->alloc_small)(reinterpret_cast<j_common_ptr>(c),
                                                              JPOOL_PERMANENT, sizeof(FileSource)));
  src->buffer = static_cast<JOCTET*>(
      (*c->mem->alloc_large)(reinterpret_cast<j_common_ptr>(c), JPOOL_PERMANENT, source_bytes));
  src->fp = fp;
  src->at_start = true;
  src->mgr.init_source = init_source;
  src->mgr.fill_input_buffer = fill_input_buffer;
  src->mgr.skip_input_data = skip_input_data;
  src->mgr.resync_to_restart = jpeg_resync_to_restart;
  src->mgr.term_source = term_source;
  src->mgr.bytes_in_buffer = 0;
  src->mgr.next_input_byte = nullptr;
  c->src = &src->mgr;
}

// Everything a decode touches. It lives in the caller's frame, outside the function that
// libjpeg may jump out of, so that its members are destroyed as usual.
struct JpegRun : DecodeRun {
  jpeg_decompress_struct cinfo{};
  ErrorTrap trap{};
  jpeg_progress_mgr progress{};
  bool created = false;
};

// The region of the DCT-scaled image that covers the request, in DCT-scaled pixels.
struct Span {
  int x0, y0, x1, y1;
};

Span scaled_span(const DecodeRequest& r, int post, int width, int height) {
  return Span{r.x * post, r.y * post, std::min(width, (r.x + r.w) * post),
              std::min(height, (r.y + r.h) * post)};
}

// Holds no object with a destructor: libjpeg leaves it by longjmp on any error.
void run_decode(JpegRun& run) {
  jpeg_decompress_struct& c = run.cinfo;
  c.err = jpeg_std_error(&run.trap.mgr);
  run.trap.mgr.error_exit = fail;
  run.trap.mgr.emit_message = on_message;
  if (setjmp(run.trap.jump)) {
    int code = run.trap.mgr.msg_code;
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE)
      run.status = DecodeStatus::too_large;
    else if (run.status != DecodeStatus::cancelled)
      run.status = DecodeStatus::damaged;
    return;
  }
  jpeg_create_decompress(&c);
  run.created = true;
  c.mem->max_memory_to_use = max_library_memory;
  run.progress.progress_monitor = count_scans;
  c.progress = &run.progress;
  file_source(&c, run.fp);
  jpeg_read_header(&c, TRUE);
  if (!run.plan_decode(ImageInfo{static_cast<int>(c.image_width), static_cast<int>(c.image_height),
                                 ImageFormat::jpeg, true}))
    return;
  if (c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK) {
    run.status = DecodeStatus::not_image;
    return;
  }
  const DecodeRequest& r = run.request;
  int dct = std::min(r.reduction, 8), post = r.reduction / dct;
  c.scale_num = 1;
  c.scale_denom = static_cast<unsigned>(dct);
  c.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&c);
  Span s =
      scaled_span(r, post, static_cast<int>(c.output_width), static_cast<int>(c.output_height));
  JDIMENSION xoff = static_cast<JDIMENSION>(s.x0), cw = static_cast<JDIMENSION>(s.x1 - s.x0);
  if (cw < c.output_width) jpeg_crop_scanline(&c, &xoff, &cw);
  if (s.y0 > 0) jpeg_skip_scanlines(&c, static_cast<JDIMENSION>(s.y0));
  JSAMPARRAY line =
      (*c.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, cw * 4, 1);
  RowSink* target = run.row_target(post);
  target->begin(s.x1 - s.x0, s.y1 - s.y0);
  const int skip = (s.x0 - static_cast<int>(xoff)) * 4;
  // Rows exactly as wide as the decoder's go straight into a sink that keeps them, several at a
  // call; others pass through one line.
  const bool in_place = skip == 0 && static_cast<int>(cw) == s.x1 - s.x0;
  JSAMPROW rows[16];
  for (int y = s.y0; y < s.y1;) {
    if (run.cancelled()) {
      run.status = DecodeStatus::cancelled;
      return;
    }
    int n = 0;
    if (in_place)
      while (n < 16 && y + n < s.y1 && (rows[n] = target->row_memory(y + n - s.y0))) ++n;
    if (n == 0) {
      jpeg_read_scanlines(&c, line, 1);
      target->row(y - s.y0, line[0] + skip);
      ++y;
      continue;
    }
    int got = static_cast<int>(jpeg_read_scanlines(&c, rows, static_cast<JDIMENSION>(n)));
    for (int i = 0; i < got; ++i) target->row(y + i - s.y0, rows[i]);
    if (got == 0) return;
    y += got;
  }
  run.status = DecodeStatus::ok;
}

class JpegDecoder : public ImageDecoder {
 public:
  DecodeStatus decode(const std::string& fs_path, const DecodePlan& plan, RowSink& sink,
                      ImageInfo& info) override {
    return decode_file<JpegRun>(fs_path, plan, sink, info, [](JpegRun& run) {
      run_decode(run);
      // Abandons what is left of the file; nothing more is read.
      if (run.created) jpeg_destroy_decompress(&run.cinfo);
    });
  }
};

}  // namespace

std::unique_ptr<ImageDecoder> make_jpeg_decoder() { return std::make_unique<JpegDecoder>(); }
