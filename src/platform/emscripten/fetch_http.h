#pragma once
#include <memory>
#include <string>

#include "../http.h"

namespace http {

// The client on the browser's Fetch API (web_platform.js). Everything runs on the page's main
// thread, where the browser moves the bytes between frames; reports wait for `poll`. A link to
// another origin is fetched through the pack proxy of the service the page came from.
std::unique_ptr<Client> make_fetch_client(ClientOptions options);

}  // namespace http
