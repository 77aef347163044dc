#pragma once
#include <memory>
#include <string>

#include "../platform.h"

// The page the app runs in: its events (hidden, shown, left, BACK, network), and the system
// services a browser gives (clipboard, new tabs, the device it runs on).
namespace web_page {

// The browser's word on the network (navigator.onLine).
bool online();

// The backend of the browser edition: SDL's, which draws on the page's canvas and takes its touch
// and keys, with the page's events and system services added.
std::unique_ptr<Backend> make_web_backend(std::unique_ptr<Backend> drawing);

}  // namespace web_page
