/*
 * Runs the image decoder on stored scans and on files made in a temporary folder, and checks the
 * status, the size and the pixels it gives back. The tests go through decode(), which turns a
 * fixed DecodeRequest into the plan callback and gathers the rows in a PixelsSink; only the plan
 * refusal test calls the decoder directly, with a plan and a sink of its own. Region and bad-file
 * cases are tables of parameters, and the files that have to be broken are built when their test
 * runs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "image_decoder.h"

namespace fs = std::filesystem;

namespace {

std::string scan_file(const std::string& name) {
  return std::string(TERRAVO_TEST_SCANS) + "/" + name;
}

// The plan holds its own copy of `r` and accepts any image. The cancel flag is copied only as a
// pointer, so the flag itself must outlive the decode.
DecodePlan request(DecodeRequest r) {
  return [r](const ImageInfo&, DecodeRequest& out) {
    const std::atomic<bool>* cancel = out.cancel;
    out = r;
    // Assigning `r` replaces the whole request, so a flag that was already there is put back
    // unless the test brought its own.
    if (!out.cancel) out.cancel = cancel;
    return DecodeStatus::ok;
  };
}

struct Decoded {
  DecodeStatus status;
  ImageInfo info;
  Pixels pixels;
};

// The pixels are handed over whatever the status, so a test has to check `status` before it relies
// on them.
Decoded decode(const std::string& path, DecodeRequest r) {
  auto decoder = make_image_decoder();
  PixelsSink sink;
  Decoded d;
  d.status = decoder->decode(path, request(r), sink, d.info);
  d.pixels = std::move(sink.pixels);
  return d;
}

// A fresh folder for files a test makes.
class TempDir {
 public:
  TempDir() {
    // mkdtemp() replaces the six X in place, so it needs a writable string; when it fails `path`
    // is empty, which the tests assert against before using the folder.
    std::string t = (fs::temp_directory_path() / "terravo-decoder-XXXXXX").string();
    path = mkdtemp(t.data()) ? t : "";
  }
  ~TempDir() {
    // With an error_code a failed removal is not thrown, since an exception leaving a destructor
    // would end the program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string file(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary that closes at the end of this statement, so the bytes are written
    // out before a decoder opens the path.
    std::ofstream(path + "/" + name, std::ios::binary) << bytes;
    return path + "/" + name;
  }
  std::string path;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The rectangle is in pixels of the reduced image, not of the file: at reduction 8 an 8000x6000
// scan is 1000x750, and x, y, w and h must fit inside that.
struct RegionCase {
  const char* name;
  const char* file;
  int reduction;
  int x, y, w, h;
};

class DecoderRegion : public ::testing::TestWithParam<RegionCase> {};

// A region decoded alone is the same rectangle of the whole image decoded at that reduction.
TEST_P(DecoderRegion, EqualsTheSameRectangleOfTheWhole) {
  const RegionCase& c = GetParam();
  std::string path = scan_file(c.file);
  Decoded whole = decode(path, DecodeRequest{c.reduction});
  Decoded part = decode(path, DecodeRequest{c.reduction, c.x, c.y, c.w, c.h});
  ASSERT_EQ(whole.status, DecodeStatus::ok);
  ASSERT_EQ(part.status, DecodeStatus::ok);
  EXPECT_EQ(whole.pixels.width(), reduced_size(whole.info.width, c.reduction));
  EXPECT_EQ(whole.pixels.height(), reduced_size(whole.info.height, c.reduction));
  // The loop below indexes rows by the requested size, so a wrong size has to end the test here.
  ASSERT_EQ(part.pixels.width(), c.w);
  ASSERT_EQ(part.pixels.height(), c.h);
  // Rows hold four bytes per pixel, hence the factor 4; keeping the largest difference gives one
  // failure instead of one per byte.
  int worst = 0;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w * 4; ++x)
      worst =
          std::max(worst, std::abs(part.pixels.row(y)[x] - whole.pixels.row(c.y + y)[c.x * 4 + x]));
  EXPECT_LE(worst, 2);
  // The X byte of a JPEG is opaque, a PNG without alpha gets its filler.
  EXPECT_EQ(part.pixels.row(0)[3], 255);
}

// JpegEighth and PngQuarter reach the right and bottom edges exactly, as 511 + 489 = 1000 and 375
// + 375 = 750 do for 8000x6000 at 8. The names become part of the test names, so they must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecoderRegion,
    ::testing::Values(RegionCase{"JpegFull", "scan-4000x3000.jpg", 1, 1537, 1023, 512, 300},
                      RegionCase{"JpegHalf", "scan-4000x3000.jpg", 2, 700, 900, 333, 301},
                      RegionCase{"JpegEighth", "scan-8000x6000.jpg", 8, 511, 375, 489, 375},
                      RegionCase{"JpegSixteenth", "scan-8000x6000.jpg", 16, 100, 50, 150, 100},
                      RegionCase{"ProgressiveJpegQuarter", "scan-2000x1500-progressive.jpg", 4, 100,
                                 90, 250, 200},
                      RegionCase{"PngFull", "scan-2400x1600.png", 1, 1000, 700, 400, 301},
                      RegionCase{"PngQuarter", "scan-2400x1600.png", 4, 150, 100, 450, 300}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Decoder, ReducesOddSizesRoundingUp) {
  Decoded d = decode(std::string(TERRAVO_TEST_INPUTS) + "/strip-17000x100.png", DecodeRequest{16});
  ASSERT_EQ(d.status, DecodeStatus::ok);
  EXPECT_EQ(d.info.width, 17000);
  // 17000 / 16 is 1062.5 and 100 / 16 is 6.25, so the partial last column and row each still get a
  // pixel.
  EXPECT_EQ(d.pixels.width(), 1063);
  EXPECT_EQ(d.pixels.height(), 7);
}

// The plan sees the declared size before anything is allocated for it, and its refusal ends the
// decode: a PNG that declares 30000 x 30000 pixels over a few hundred bytes, and the head of a
// JPEG whose frame header declares the same.
TEST(Decoder, PlanRefusesBeforeAnyRowIsDecoded) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  std::string jpeg = read_file(scan_file("scan-4000x3000.jpg")).substr(0, 64 * 1024);
  // FF C0 marks a baseline frame header; the sizes are patched relative to it, so the test stops
  // if it is not in the part kept.
  std::size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // Two marker bytes, two length bytes and one precision byte come first, so height is at offset 5
  // and width at 7, both high byte first: 30000 is written as 75 30 in hex.
  for (std::size_t i = sof + 5; i < sof + 9; i += 2)
    jpeg[i] = static_cast<char>(30000 >> 8), jpeg[i + 1] = static_cast<char>(30000 & 0xff);
  const std::pair<std::string, ImageFormat> files[] = {
      {scan_file("declares-30000x30000.png"), ImageFormat::png},
      {dir.file("declares.jpg", jpeg), ImageFormat::jpeg}};
  for (const auto& [path, format] : files) {
    struct Counting : RowSink {
      void begin(int, int) override { ++begun; }
      void row(int, const std::uint8_t*) override {}
      int begun = 0;
    } sink;
    ImageInfo seen;
    // The plan keeps its own copy of what it was shown, and its refusal must come back from
    // decode() as the same status.
    auto plan = [&](const ImageInfo& info, DecodeRequest&) {
      seen = info;
      return DecodeStatus::too_large;
    };
    ImageInfo info;
    auto decoder = make_image_decoder();
    EXPECT_EQ(decoder->decode(path, plan, sink, info), DecodeStatus::too_large) << path;
    EXPECT_EQ(seen.width, 30000) << path;
    EXPECT_EQ(seen.height, 30000) << path;
    EXPECT_EQ(seen.format, format) << path;
    EXPECT_EQ(sink.begun, 0) << path;
  }
}

TEST(Decoder, ACancelledDecodeStops) {
  // The flag is set before the decode starts, so the result does not hang on timing or a second
  // thread.
  std::atomic<bool> cancel{true};
  for (const char* f : {"scan-4000x3000.jpg", "scan-2400x1600.png"}) {
    DecodeRequest r;
    r.cancel = &cancel;
    EXPECT_EQ(decode(scan_file(f), r).status, DecodeStatus::cancelled) << f;
  }
}

// `make` is a plain function pointer because the cases are built before any test folder exists;
// its lambdas capture nothing and get the folder as an argument.
struct BadCase {
  const char* name;
  std::string (*make)(const TempDir& dir);
  DecodeStatus status;
};

class DecoderBadFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(DecoderBadFile, FailsWithItsReason) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  Decoded d = decode(GetParam().make(dir), DecodeRequest{});
  EXPECT_EQ(d.status, GetParam().status);
}

// Content that begins as an image but stops short is `damaged`, content with no image start is
// `not_image` whatever its extension, and a path that leads to no regular file is `no_file`.
INSTANTIATE_TEST_SUITE_P(
    Files, DecoderBadFile,
    ::testing::Values(
        BadCase{"TruncatedJpeg",
                [](const TempDir& folder) {
                  std::string j = read_file(scan_file("scan-4000x3000.jpg"));
                  return folder.file("t.jpg", j.substr(0, j.size() / 3));
                },
                DecodeStatus::damaged},
        BadCase{"TruncatedPng",
                [](const TempDir& folder) {
                  std::string p = read_file(scan_file("scan-2400x1600.png"));
                  return folder.file("t.png", p.substr(0, p.size() / 3));
                },
                DecodeStatus::damaged},
        BadCase{"HeaderOnlyJpeg",
                [](const TempDir& folder) {
                  // Just the start-of-image marker and the next segment's marker: enough to be
                  // known as a JPEG, so the answer is `damaged`.
                  return folder.file("h.jpg", std::string("\xFF\xD8\xFF\xE0", 4));
                },
                DecodeStatus::damaged},
        BadCase{"Text",
                [](const TempDir& folder) { return folder.file("x.jpg", "not an image\n"); },
                DecodeStatus::not_image},
        BadCase{"Empty", [](const TempDir& folder) { return folder.file("e.png", ""); },
                DecodeStatus::not_image},
        BadCase{"Missing", [](const TempDir& folder) { return folder.path + "/none.jpg"; },
                DecodeStatus::no_file},
        BadCase{"Folder", [](const TempDir& folder) { return folder.path; }, DecodeStatus::no_file},
        BadCase{"Fifo",
                [](const TempDir& folder) {
                  // Opening a pipe for reading normally waits for a writer, and there is none
                  // here, so a decoder that simply opened it would hang.
                  std::string p = folder.path + "/pipe.jpg";
                  mkfifo(p.c_str(), 0600);
                  return p;
                },
                DecodeStatus::no_file},
        BadCase{"NameOver255",
                [](const TempDir& folder) {
                  // The last path component is 304 characters, so the lookup fails on its length
                  // and not just because the file is absent.
                  return folder.path + "/" + std::string(300, 'n') + ".jpg";
                },
                DecodeStatus::no_file},
        BadCase{"SymlinkLoop",
                [](const TempDir& folder) {
                  // The link points at itself, so resolving anything below it fails with a loop
                  // error.
                  fs::create_symlink(folder.path + "/loop", folder.path + "/loop");
                  return folder.path + "/loop/map.jpg";
                },
                DecodeStatus::no_file}),
    [](const auto& i) { return std::string(i.param.name); });
