#pragma once
#include <string>
#include <vector>

#include "table.h"

// The fast path of `table_read`, where the platform has a faster JSON reader than the one that
// mends damaged tables: the cells of a table text that needs no mending, exactly as that reader
// would read them. A plain table is one JSON object of "cells", "height" and "width" only, each
// once, with whole sizes within the table limits and as many rows of as many cells as declared,
// every cell a JSON string or number that fits a double. For anything else, and on a platform
// without such a reader, it returns false and leaves the outputs untouched: `table_read` then
// reads the text its own way, with its repairs and reports.
bool table_read_plain(const std::string& text, int& width, int& height, std::vector<Cell>& cells);

// `table_read` without its fast path: the reader that mends, for every text.
bool table_read_full(const std::string& text, Table& out, TableReadReport* report = nullptr);
