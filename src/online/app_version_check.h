#pragma once
#include <optional>
#include <string>

#include "../core/world.h"

// The app version check: once a start, with network, it fetches the app-info file, stores the
// store page of this platform as `facts.rate_url` and, when the latest release is newer than the
// running app, puts the "App Update" notice into the inbox. It shows nothing and ends itself on
// any answer, usable or not.
class AppVersionCheck : public Component {
 public:
  void create() override;

 private:
  void on_report(int status, const std::string& body);
};

// Compares two dotted version numbers part by part as whole numbers ("3.10.0" > "3.9.9", "3.5" >
// "3.4.8", "3.4.8" == "3.4.8.0"): below 0, 0 or above 0 as a is older, equal or newer. No value
// when either is not a dotted number.
std::optional<int> compare_versions(const std::string& a, const std::string& b);
