#pragma once
#include <string>

// How a link names a map pack, judged the same way by the app and by `terravo-pack verify`.

// A descriptor link ends in ".trvo", lower case, on the very end of the link.
bool is_descriptor_link(const std::string& link);

// The archive beside a descriptor: the link with its final ".trvo" replaced by ".zip"
// (".../a.trvo/north.trvo" has the twin ".../a.trvo/north.zip").
std::string archive_twin(const std::string& descriptor_link);
