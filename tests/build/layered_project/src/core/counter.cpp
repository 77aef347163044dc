/*
 * Counts up from 1; the static keeps the value between calls.
 */
#include "counter.h"

int next_count() {
  static int n = 0;
  return ++n;
}
