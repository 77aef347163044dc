/*
 * Checks how catalogue tables are built and tied to image files. One builder takes a bare list of
 * file names, the other a descriptor grid, and both must return 11 columns with the shown column
 * set to 1. attach_map_files then fills the image column by matching each row's file column
 * against the names on disk, and reports what is left over on either side.
 */
#include <gtest/gtest.h>

#include "catalogue.h"

namespace {

const std::string folder = "\\data\\Maps\\";

TEST(CatalogueFromFiles, OneRowPerFileInNameOrderUnderMaps) {
  // The names go in unsorted, so the rows come out as 1, 2, 3 only if the builder orders them.
  Table t = catalogue_from_files(folder, {"town-3.jpg", "Town 1.png", "town-2.jpg"});
  ASSERT_EQ(t.width(), 11);
  ASSERT_EQ(t.height(), 3);
  const char* names[] = {"Town 1.png", "town-2.jpg", "town-3.jpg"};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(t.text(col::image, r), folder + names[r]);
    // Cells compare by type as well as value: a label stored as the text "1" would not equal the
    // number 1.
    EXPECT_EQ(t.get(col::label, r), Cell(static_cast<double>(r + 1)));
    EXPECT_EQ(t.text(col::title, r), names[r]);
    EXPECT_EQ(t.text(col::section, r), "Maps");
    EXPECT_EQ(t.get(col::shown, r), Cell(1.0));
    for (int c : {col::drawing, col::notes, col::extra, col::date, col::dnc, col::file})
      EXPECT_EQ(t.get(c, r), Cell(std::string())) << "column " << c;
  }
  Table s = sections_of_files(3);
  ASSERT_EQ(s.height(), 1);
  EXPECT_EQ(s.text(0, 0), "Maps");
  EXPECT_EQ(s.number(1, 0), 3);
}

Table descriptor_grid(int width) {
  Table g(width, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < width; ++c) g.set(c, r, std::string("v") + std::to_string(c));
  g.set(col::file, 0, std::string("a.jpg"));
  g.set(col::file, 1, std::string("b.jpg"));
  return g;
}

TEST(CatalogueFromDescriptor, EmptiesTheDevicesColumnsAndShowsEveryRow) {
  Table t = catalogue_from_descriptor(descriptor_grid(11));
  ASSERT_EQ(t.width(), 11);
  for (int r = 0; r < 2; ++r) {
    for (int c : {col::image, col::drawing, col::notes, col::date})
      EXPECT_EQ(t.get(c, r), Cell(std::string()));
    EXPECT_EQ(t.get(col::shown, r), Cell(1.0));
    for (int c : {col::extra, col::label, col::dnc, col::title, col::section})
      EXPECT_EQ(t.text(c, r), "v" + std::to_string(c));
  }
}

TEST(CatalogueFromDescriptor, IsWidenedOrCutToElevenColumns) {
  // Nine columns end at index 8, so the section column, index 9, has to be added; of fourteen,
  // columns 11 to 13 are dropped.
  Table narrow = catalogue_from_descriptor(descriptor_grid(9));
  EXPECT_EQ(narrow.width(), 11);
  EXPECT_EQ(narrow.text(col::file, 1), "b.jpg");
  EXPECT_EQ(narrow.get(col::shown, 1), Cell(1.0));
  Table wide = catalogue_from_descriptor(descriptor_grid(14));
  EXPECT_EQ(wide.width(), 11);
  EXPECT_EQ(wide.text(col::section, 0), "v9");
}

TEST(AttachMapFiles, GivesTheFirstRowOfEachFileItsPathAndReportsTheRest) {
  Table t(11, 4);
  const char* files[] = {"b.jpg", "a.jpg", "b.jpg", "gone.jpg"};
  for (int r = 0; r < 4; ++r) {
    t.set(col::image, r, std::string());
    t.set(col::file, r, std::string(files[r]));
  }
  // Row 0 takes "b.jpg", so row 2, which names it again, is reported together with row 3, whose
  // file does not exist. "A.JPG" counts as a separate file from "a.jpg", and the leftover files
  // come back in name order, not as passed.
  FileMatch m = attach_map_files(t, folder, {"extra.png", "b.jpg", "a.jpg", "A.JPG"});
  EXPECT_EQ(t.text(col::image, 0), folder + "b.jpg");
  EXPECT_EQ(t.text(col::image, 1), folder + "a.jpg");
  EXPECT_EQ(t.text(col::image, 2), "");
  EXPECT_EQ(t.text(col::image, 3), "");
  EXPECT_EQ(m.rows_without_file, (std::vector<int>{2, 3}));
  EXPECT_EQ(m.files_without_row, (std::vector<std::string>{"A.JPG", "extra.png"}));
}

}  // namespace
