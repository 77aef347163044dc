/*
 * Takes each shelf number from the core counter, advancing it.
 */
#include "../core/counter.h"

int shelf_number() { return next_count(); }
