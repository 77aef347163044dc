#pragma once
#include <string>
#include <string_view>

// The service's home page: how a group makes a pack with terravo-pack, puts it online and gives
// the app its link. Its example links start with `base_url` (ending in "/").
std::string help_page_html(std::string_view base_url);
