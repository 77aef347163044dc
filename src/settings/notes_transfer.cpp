#include "notes_transfer.h"

#include "../core/app.h"

void settings_importAllNotes() {
  // The import itself is not part of this build yet: the request is only recorded.
  DM("Notes import requested");
}
