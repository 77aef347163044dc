#pragma once
#include <boost/beast/http/fields.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "faults.h"
#include "platform/unique_fd.h"

// A body that arrives piece by piece from elsewhere (the pack proxy's target). `next` calls
// `done` once with the next piece, an empty piece at the end, or ok == false when the source
// failed; the piece stays valid until the next call.
class BodySource {
 public:
  virtual ~BodySource() = default;
  virtual void next(std::function<void(bool ok, std::string_view piece)> done) = 0;
  // The client has gone: stop whatever is in flight.
  virtual void cancel() = 0;
};

// Part of an open file, sent with sendfile() under the fault options.
struct FileBody {
  std::shared_ptr<UniqueFd> file;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  BodyFault fault;
};

// What the service answers to one request: status, header fields and one kind of body. The
// connection adds Content-Length (from the body, unless set here) and Connection.
struct HttpAnswer {
  int status = 200;
  boost::beast::http::fields headers;
  std::string text;
  std::optional<FileBody> file;
  std::shared_ptr<BodySource> stream;
  std::optional<std::uint64_t> stream_length;  // empty: the stream is sent chunked

  static HttpAnswer plain(int status, std::string body,
                          std::string_view type = "text/plain; charset=utf-8");
  HttpAnswer& set(std::string_view name, std::string_view value) {
    headers.set(name, value);
    return *this;
  }
};

// How a route hands its answer back; a route may call it later (the proxy does).
using Reply = std::function<void(HttpAnswer)>;
