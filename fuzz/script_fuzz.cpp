// The headless input script parser. What must hold: a script is either loaded with no message or
// refused with a message that names a line of the script; loading is the same every time, and a
// start at any line is safe.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/script_player.h"
#include "fuzz_app.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_app();  // the parser reads the date through the app
  const std::string text(reinterpret_cast<const char*>(data), size);
  ScriptPlayer p;
  p.set_screen(540, 960);
  std::string error;
  const bool ok = p.load_text(text, error);
  FUZZ_CHECK(ok == error.empty());
  if (!ok) {
    FUZZ_CHECK(error.rfind("script line ", 0) == 0);
    const long lines = std::count(text.begin(), text.end(), '\n') + 1;
    const long named = std::stol(error.substr(12));
    FUZZ_CHECK(named >= 1 && named <= lines);
  }
  ScriptPlayer q;
  q.set_screen(540, 960);
  std::string error_again;
  FUZZ_CHECK(q.load_text(text, error_again) == ok);
  FUZZ_CHECK(error_again == error);
  if (ok) {
    p.start_at_line(static_cast<int>(size % 64));
    FUZZ_CHECK(p.failure().empty());
  }
  return 0;
}
