#include "pack_link.h"

namespace {

constexpr const char* descriptor_ending = ".trvo";
constexpr std::size_t ending_size = 5;

}  // namespace

bool is_descriptor_link(const std::string& link) {
  return link.size() >= ending_size &&
         link.compare(link.size() - ending_size, ending_size, descriptor_ending) == 0;
}

std::string archive_twin(const std::string& descriptor_link) {
  std::string twin = descriptor_link;
  std::size_t at = twin.rfind(descriptor_ending);
  if (at != std::string::npos) twin.replace(at, ending_size, ".zip");
  return twin;
}
