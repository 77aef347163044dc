#pragma once
#include "http_answer.h"
#include "http_request.h"

class AppFiles;
class Faults;
class PackFiles;
class PackProxy;
class ServiceAnswers;

// Which part of the service answers a request: the fault modes first, then the packs, the
// app's service requests, the web app and the pack proxy.
class ServiceRoutes {
 public:
  // `app` and `proxy` may be null: not served.
  ServiceRoutes(Faults& faults, const PackFiles& packs, const ServiceAnswers& answers,
                const AppFiles* app, PackProxy* proxy)
      : faults_(faults), packs_(packs), answers_(answers), app_(app), proxy_(proxy) {}

  void answer(const HttpRequest& req, const Reply& reply) const;

 private:
  std::optional<HttpAnswer> fault_answer(const HttpRequest& req) const;
  HttpAnswer answer_now(const HttpRequest& req) const;

  Faults& faults_;
  const PackFiles& packs_;
  const ServiceAnswers& answers_;
  const AppFiles* app_;
  PackProxy* proxy_;
};
