/*
 * Sends one request for the app-info file when the component is created and acts on the finished
 * answer in on_report. That stores the platform's store page and lets compare_versions decide
 * whether the release named in the file is newer than the running app. Only then is a notice added
 * and the inbox recounted. A failed request reaches on_report as status 0.
 */
#include "app_version_check.h"

#include <charconv>
#include <vector>

#include "../core/app.h"
#include "../core/store.h"
#include "../dialogs/notices.h"
#include "../platform/json_reader.h"
#include "build_settings.h"
#include "online_addresses.h"

namespace {

// Splits at the dots and needs a number in every part, so "3.4.8" gives {3, 4, 8}, while "", "3."
// and "3..1" give no value because one part is empty.
std::optional<std::vector<long>> version_parts(const std::string& v) {
  std::vector<long> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = v.find('.', start);
    std::string_view part(v.data() + start, (dot == std::string::npos ? v.size() : dot) - start);
    long n = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    // from_chars alone would accept "-1" and stop quietly at the "b" of "4b"; the first-character
    // and end tests turn both down. Nine digits at most fit even a 32-bit long.
    if (part.empty() || part.size() > 9 || part[0] < '0' || part[0] > '9' || ec != std::errc() ||
        end != part.data() + part.size())
      return std::nullopt;
    parts.push_back(n);
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

std::string value_of(const std::map<std::string, std::string>& info, const std::string& key) {
  auto it = info.find(key);
  return it == info.end() ? std::string() : it->second;
}

}  // namespace

std::optional<int> compare_versions(const std::string& a, const std::string& b) {
  auto pa = version_parts(a), pb = version_parts(b);
  if (!pa || !pb) return std::nullopt;
  std::size_t n = std::max(pa->size(), pb->size());
  // Padding with zeros makes a missing part equal to 0: "3.5" against "3.4.8" becomes 3.5.0
  // against 3.4.8 and is decided at the second part, 5 > 4.
  pa->resize(n, 0);
  pb->resize(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    if ((*pa)[i] != (*pb)[i]) return (*pa)[i] < (*pb)[i] ? -1 : 1;
  return 0;
}

void AppVersionCheck::create() {
  App& a = app();
  http::Request request;
  request.url = a.state<OnlineAddresses>().app_info_url;
  a.http_start(*this, request, [this](const http::Completion& c) {
    if (c.state == http::State::in_progress) return;
    on_report(c.state == http::State::done ? static_cast<int>(c.status) : 0, c.body);
  });
}

void AppVersionCheck::on_report(int status, const std::string& body) {
  App& a = app();
  // Removed before the answer is judged, so the early returns below need no clean-up; nothing
  // after this uses the component's members.
  a.world.destroy(this);
  if (status != 200 && status != 304)
    return log_line("App info: no answer (" + std::to_string(status) + ")");
  auto info = json_read_flat_object(body);
  if (!info) return log_line("App info: the answer is not an app-info file");
  // An object holding just "default" carries no app info; leaving here keeps the stored rate_url
  // from being overwritten with an empty text.
  if (info->size() == 1 && info->count("default")) return;
  a.facts.rate_url =
      value_of(*info, a.device() == DeviceKind::ios ? "ios_update_url" : "android_update_url");
  store_save_key("data", "global.rateURL", a.facts.rate_url);
  std::string release = value_of(*info, "releaseID");
  // The running app's own version: the one stored at the first run may be older than this one.
  auto newer = compare_versions(release, app_version);
  // An unreadable release number gives no value and raises no notice.
  if (newer && *newer > 0) {
    log_line("App info: release " + release + " is newer than " + app_version);
    add_notice("02", "App Update", "App update available. Would you like to update?", "question",
               a.facts.rate_url);
    request_inbox_recount();
  }
}
