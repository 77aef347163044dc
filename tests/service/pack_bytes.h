#pragma once
#include <cstddef>
#include <string>

// Photo-like bytes, not a flat fill: a byte taken from the wrong offset shows. The same `seed`
// gives the same bytes.
inline std::string pack_bytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}
