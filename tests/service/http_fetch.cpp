/*
 * Makes one blocking HTTP request with libcurl and gathers the outcome in an HttpReply. The two
 * callbacks fill the reply while curl_easy_perform runs; the status and times are read after it. A
 * new handle serves each call, so no connection or option carries over, and a failed transfer
 * shows in reply.code.
 */
#include "http_fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace {

std::size_t take_body(char* data, std::size_t size, std::size_t n, void* reply) {
  static_cast<HttpReply*>(reply)->body.append(data, size * n);
  // libcurl aborts the transfer if the count returned differs from the one it passed.
  return size * n;
}

std::size_t take_header(char* data, std::size_t size, std::size_t n, void* reply) {
  std::string line(data, size * n);
  std::size_t colon = line.find(':');
  // A line without a colon, such as the status line, is skipped. Names are stored in lower case,
  // and a repeated header keeps its last value.
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of("\r\n") + 1);
    static_cast<HttpReply*>(reply)->headers[name] = value;
  }
  return size * n;
}

}  // namespace

HttpReply fetch(const HttpCall& call) {
  HttpReply reply;
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> list(nullptr, &curl_slist_free_all);
  // Appending returns the same head, so the pointer is released first; otherwise reset would free
  // the list just extended.
  for (const std::string& h : call.headers)
    list.reset(curl_slist_append(list.release(), h.c_str()));
  curl_easy_setopt(curl.get(), CURLOPT_URL, call.url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, take_body);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, take_header);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &reply);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(curl.get(), CURLOPT_PATH_AS_IS, call.path_as_is ? 1L : 0L);
  if (call.head) curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
  if (call.post) {
    // libcurl keeps this pointer and makes no copy, so the body must last until the transfer ends;
    // the explicit size lets it hold null bytes.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, call.post->data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(call.post->size()));
  }
  reply.code = curl_easy_perform(curl.get());
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
  curl_easy_getinfo(curl.get(), CURLINFO_TOTAL_TIME, &reply.seconds);
  curl_easy_getinfo(curl.get(), CURLINFO_STARTTRANSFER_TIME, &reply.first_byte_seconds);
  return reply;
}

// Escapes "/" too, so "a b/c" gives "a%20b%2Fc": meant for one part of a URL, not a whole one.
std::string url_encoded(const std::string& text) {
  std::unique_ptr<char, void (*)(void*)> e(curl_escape(text.c_str(), static_cast<int>(text.size())),
                                           &curl_free);
  return e.get();
}
