// Tables and key-value maps in their text form, as the store, the descriptor and the Do-Not-Call
// lists hold them. What must hold: a text that is refused leaves the target exactly as it was;
// an accepted one gives a table whose size matches its cells, and what the app writes of it
// reads back equal and is written again the same (so a save never changes what it saves).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "platform/table.h"

namespace {

Table sentinel_table() {
  Table t(3, 2);
  t.set(0, 0, std::string("kept"));
  t.set(2, 1, 7.5);
  return t;
}

void check_table(const std::string& text) {
  const Table sentinel = sentinel_table();
  Table t = sentinel;
  if (!table_read(text, t)) {
    FUZZ_CHECK(t == sentinel);
    return;
  }
  FUZZ_CHECK(t.width() >= 0 && t.height() >= 0);
  for (int r = 0; r < t.height(); ++r)
    for (int c = 0; c < t.width(); ++c) (void)cell_text(t.get(c, r));
  const std::string written = table_write(t);
  Table again;
  FUZZ_CHECK(table_read(written, again));
  FUZZ_CHECK(again == t);
  FUZZ_CHECK(table_write(again) == written);
}

void check_map(const std::string& text) {
  const KeyValueMap sentinel = {{"PIN", std::string("kept")}, {"n", 2.0}};
  KeyValueMap m = sentinel;
  if (!map_read(text, m)) {
    FUZZ_CHECK(m == sentinel);
    return;
  }
  const std::string written = map_write(m);
  KeyValueMap again;
  FUZZ_CHECK(map_read(written, again));
  FUZZ_CHECK(again == m);
  FUZZ_CHECK(map_write(again) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  check_table(text);
  check_map(text);
  return 0;
}
