#pragma once
#include <string>

// The web service's addresses the online parts call (from the service's base address), and the
// file-sharing service's host names: share links name the web host and are fetched from the
// download host; direct links name the direct-content host.
struct OnlineAddresses {
  OnlineAddresses();
  std::string link_validation_url, shortcuts_url, app_info_url;
  std::string file_sharing_web_host = "www.dropbox.com";
  std::string file_sharing_download_host = "dl.dropbox.com";
  std::string file_sharing_direct_host = "dl.dropboxusercontent.com";
};
