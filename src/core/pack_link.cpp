/*
 * Knows a descriptor link by its exact ending, and makes its twin by replacing the last ".trvo"; a
 * link without one comes back unchanged.
 */
#include "pack_link.h"

#include <string_view>

namespace {

constexpr std::string_view descriptor_ending = ".trvo";

}  // namespace

bool is_descriptor_link(const std::string& link) { return link.ends_with(descriptor_ending); }

std::string archive_twin(const std::string& descriptor_link) {
  std::string twin = descriptor_link;
  std::size_t at = twin.rfind(descriptor_ending);
  if (at != std::string::npos) twin.replace(at, descriptor_ending.size(), ".zip");
  return twin;
}
