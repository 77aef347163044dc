#pragma once
#include <string>

// Text of protocols and formats (header names, schemes, host names, numbers in text), where only
// ASCII letters have a case and only ASCII white space surrounds a value.

// The text with its ASCII letters in lower case.
std::string ascii_lower(std::string s);
// The text without the spaces, tabs and line breaks around it.
std::string trim_space(const std::string& s);
