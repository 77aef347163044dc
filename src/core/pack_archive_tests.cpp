/*
 * Checks the sorting of archive entries, their matching to catalogue rows and the refusal of zips
 * without a map image. Most cases build entries and catalogues in memory through three small
 * helpers; the last one writes real zips to a temporary folder, because `check_pack_archive` takes
 * a path.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "catalogue.h"
#include "pack_archive.h"

namespace {

archive::Entry file(const std::string& name) { return {name, 100, false}; }
archive::Entry folder(const std::string& name) { return {name, 0, true}; }

// Makes one row for each file name and fills only the file column; the other cells are left as the
// table makes them.
Table catalogue_naming(const std::vector<std::string>& files) {
  Table t(11, static_cast<int>(files.size()));
  for (int r = 0; r < t.height(); ++r) t.set(col::file, r, files[static_cast<std::size_t>(r)]);
  return t;
}

TEST(ArchiveMaps, OnlyTopLevelImagesBecomeMapsInNameOrder) {
  ArchiveMaps m = archive_maps({file("town-2.JPG"), folder("old"), file("old/town-9.jpg"),
                                file("readme.txt"), file("Town 1.png"), file("a.jpeg"),
                                file("data.zip"), file(".jpg"), file("noext")});
  // The order is by character code, so the capital "T" comes before "a"; the other files keep the
  // order of the archive.
  EXPECT_EQ(m.images, (std::vector<std::string>{"Town 1.png", "a.jpeg", "town-2.JPG"}));
  // ".jpg" lands here because a leading dot starts no extension, and "noext" because it has no
  // dot.
  EXPECT_EQ(m.other_files, (std::vector<std::string>{"readme.txt", "data.zip", ".jpg", "noext"}));
  EXPECT_EQ(m.files_in_folders, 1u);
}

// Archives that cannot become the maps, whatever the catalogue names.
struct UnusableCase {
  // Becomes part of the test's name through the generator below, so it may hold only letters,
  // digits and underscores and must differ from case to case.
  const char* name;
  std::vector<archive::Entry> entries;
};
// GoogleTest finds this by its name and prints the case's name when a test fails.
[[maybe_unused]] void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }
class UnusableArchive : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableArchive, HoldsNoMapImageAtItsTopLevel) {
  Table catalogue = catalogue_naming({"town-1.jpg", "readme.txt", "maps/town-2.jpg"});
  PackArchive p = judge_pack_archive(GetParam().entries, &catalogue);
  EXPECT_FALSE(p.usable());
  // Rows 1 and 2 name files that some of the archives do hold, "readme.txt" and "maps/town-2.jpg",
  // yet neither is a top-level image, so the rows stay without a file.
  EXPECT_EQ(p.match.rows_without_file, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(judge_pack_archive(GetParam().entries, nullptr).usable());
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnusableArchive,
    ::testing::Values(UnusableCase{"empty", {}}, UnusableCase{"readme_only", {file("readme.txt")}},
                      UnusableCase{"images_in_a_folder",
                                   {folder("maps"), file("maps/town-2.jpg"), file("maps/b.png")}},
                      UnusableCase{"other_kinds", {file("town-1.gif"), file("town-1.jpg.txt")}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PackArchive, GivesEachImageToTheFirstRowNamingItAndLogsTheRest) {
  Table catalogue = catalogue_naming({"b.jpg", "a.jpg", "b.jpg", "gone.jpg"});
  PackArchive p = judge_pack_archive({file("extra.png"), file("b.jpg"), file("a.jpg"),
                                      file("A.JPG"), file("notes.txt"), file("old/c.jpg")},
                                     &catalogue);
  EXPECT_TRUE(p.usable());
  // Pairs come in order of image name, not of row, which puts row 1 before row 0.
  EXPECT_EQ(p.match.attached,
            (std::vector<std::pair<int, std::string>>{{1, "a.jpg"}, {0, "b.jpg"}}));
  // Row 0 has taken "b.jpg", so row 2 is left without a file, and "A.JPG" finds no row because
  // names are compared with their letter case.
  EXPECT_EQ(p.notes(&catalogue), (std::vector<std::string>{
                                     "Not a map image: notes.txt",
                                     "1 files inside folders of the archive are no maps",
                                     "Map 2 names \"b.jpg\", which the archive does not hold",
                                     "Map 3 names \"gone.jpg\", which the archive does not hold",
                                     "No map names the file A.JPG",
                                     "No map names the file extra.png",
                                 }));
}

// Archives as a download leaves them: refused before anything is unpacked unless they hold a map.
TEST(CheckPackArchive, RefusesAnArchiveWithoutAMapImage) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "terravo-pack-XXXXXX").string();
  // `mkdtemp` writes the folder's real name over the X's, so from here on `tmpl` is the folder's
  // path.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  std::string readme_only = tmpl + "/readme.zip", one_map = tmpl + "/map.zip";
  ASSERT_TRUE(archive::write(readme_only, {{"readme.txt", "", "edition 2", true}}).ok);
  ASSERT_TRUE(archive::write(one_map, {{"readme.txt", "", "edition 2", true},
                                       {"town-1.JPG", "", "jpeg bytes", false}})
                  .ok);
  archive::Result refused = check_pack_archive(readme_only);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, no_map_images_text);
  archive::Result taken = check_pack_archive(one_map);
  EXPECT_TRUE(taken.ok) << taken.error;
  // The accepted result carries the readme's entry as well as the map's.
  EXPECT_EQ(taken.entries.size(), 2u);
  EXPECT_FALSE(check_pack_archive(tmpl + "/missing.zip").ok);
  std::filesystem::remove_all(tmpl);
}

}  // namespace
