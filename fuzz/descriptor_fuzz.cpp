// The map pack descriptor (".trvo") as the download screen and the updater read it: the answer's
// text, which is "-1" or "0" for no descriptor, or a key-value map holding the catalogue
// ("trvo_dsGridToRead") and the section table ("sectionGrid") as tables, the pack's numbers and
// its password. What must hold:
// - a text that is no map, or a map whose tables cannot be read, leaves what it would fill as it
//   was;
// - the catalogue made from a descriptor has the catalogue's 11 columns and the descriptor's rows,
//   with the device's own columns empty and every map shown, the rest as the descriptor gave it;
//   the section table has 2 columns;
// - the archive's size is a number of bytes a file can have, or not known;
// - the pack's password is checked against the typed one quickly and in bounded memory, whatever
//   the descriptor holds there (libFuzzer's time and memory limits stop the target otherwise).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/catalogue.h"
#include "fuzz_check.h"
#include "online/map_pack.h"
#include "platform/table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  if (descriptor_is_none(body)) return 0;
  const KeyValueMap sentinel = {{"kept", 1.0}};
  KeyValueMap d = sentinel;
  if (!map_read(body, d)) {
    FUZZ_CHECK(d == sentinel);
    return 0;
  }
  (void)descriptor_number(d, "maps");
  (void)descriptor_number(d, "version");
  const std::int64_t bytes = expected_archive_bytes(descriptor_number(d, "zipFileSize"));
  FUZZ_CHECK(bytes == -1 || bytes > 1000);

  const Table grid_before(3, 1), sections_before(2, 2);
  Table grid = grid_before, sections = sections_before;
  if (!read_descriptor_tables(d, grid, sections)) {
    FUZZ_CHECK(grid == grid_before && sections == sections_before);
  } else {
    FUZZ_CHECK(sections.width() == 2);
    const Table catalogue = catalogue_from_descriptor(grid);
    FUZZ_CHECK(catalogue.width() == 11 && catalogue.height() == grid.height());
    for (int r = 0; r < catalogue.height(); ++r) {
      for (int c : {col::image, col::drawing, col::notes, col::date})
        FUZZ_CHECK(catalogue.get(c, r) == Cell(std::string()));
      FUZZ_CHECK(catalogue.get(col::shown, r) == Cell(1.0));
      for (int c : {col::extra, col::label, col::dnc, col::title, col::file, col::section})
        if (c < grid.width()) FUZZ_CHECK(catalogue.get(c, r) == grid.get(c, r));
    }
  }
  // A typed password that is never the stored one, against whatever the descriptor stores.
  const std::string stored = descriptor_text(d, "map_password_text");
  FUZZ_CHECK(!pack_password_matches(stored, stored + "\x01 typed"));
  return 0;
}
