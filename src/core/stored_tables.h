#pragma once
#include "../platform/table.h"

// The tables the store keeps: the map catalogue and its sections, and the inbox's notices.
struct StoredTables {
  static constexpr int catalogue_columns = 11;
  Table catalogue{catalogue_columns, 0};
  Table catalogue_sections{2, 0};
  Table inbox_notices{6, 0};
};
