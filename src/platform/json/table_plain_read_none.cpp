// Without a faster JSON reader every table text is read by the full reader.
#include "../table_plain_read.h"

#ifndef TERRAVO_SIMDJSON
bool table_read_plain(const std::string&, int&, int&, std::vector<Cell>&) { return false; }
#endif
