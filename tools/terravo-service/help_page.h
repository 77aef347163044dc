#pragma once
#include <string_view>

// The service's home page: how a group puts its maps into a pack and gives the app its link.
std::string_view help_page_html();
