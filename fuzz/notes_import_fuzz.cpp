// The notes import text, as "Import Notes" reads it from the clipboard into a catalogue. What must
// hold:
// - only the notes of the rows the text names change, every other cell stays as it was, and the
//   count and the rows reported are the notes written;
// - what the import wrote comes back the same through an export and a second import into the
//   catalogue as it was before.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "platform/table.h"
#include "settings/notes_transfer.h"

namespace {

constexpr int notes_col = 2, image_col = 0, file_col = 8;

// A pack's catalogue: maps with file-name keys, and one of a plain archive, which has none and
// is named by its image's file name.
Table catalogue() {
  Table t(11, 4);
  const char* files[] = {"north-1.jpg", "north-2.jpg", "", "south.png"};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 11; ++c) t.set(c, r, std::string());
    t.set(image_col, r, std::string("C:\\data\\Maps\\") + (files[r][0] ? files[r] : "plain.jpg"));
    t.set(file_col, r, std::string(files[r]));
    t.set(7, r, "Map " + std::to_string(r));
    t.set(10, r, 1.0);
  }
  t.set(notes_col, 1, std::string("Dog at number 4"));
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Table before = catalogue();
  Table after = before;
  const NotesImport result = notes_import_text(text, after);
  FUZZ_CHECK(result.count == static_cast<int>(result.matched_rows.size()));
  FUZZ_CHECK(result.incomplete == 0 || result.incomplete == 1);
  FUZZ_CHECK(after.width() == before.width() && after.height() == before.height());
  for (int r = 0; r < before.height(); ++r) {
    bool named = false;
    for (int m : result.matched_rows) named = named || m == r;
    for (int c = 0; c < before.width(); ++c)
      if (c != notes_col || !named) FUZZ_CHECK(after.get(c, r) == before.get(c, r));
  }
  for (int m : result.matched_rows) FUZZ_CHECK(m >= 0 && m < before.height());

  const NotesExport exported = notes_export_text(after);
  Table again = before;
  for (int r = 0; r < again.height(); ++r) again.set(notes_col, r, std::string());
  const NotesImport reimported = notes_import_text(exported.text, again);
  FUZZ_CHECK(reimported.count == exported.count);
  FUZZ_CHECK(reimported.incomplete == 0);
  for (int r = 0; r < before.height(); ++r)
    FUZZ_CHECK(again.text(notes_col, r) == after.text(notes_col, r));
  return 0;
}
