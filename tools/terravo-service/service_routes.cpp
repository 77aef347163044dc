#include "service_routes.h"

#include "app_files.h"
#include "file_answer.h"
#include "pack_files.h"
#include "pack_proxy.h"
#include "service_answers.h"

namespace {

HttpAnswer wrong_method(std::string_view allowed) {
  return HttpAnswer::plain(405, "Method not allowed\n").set("Allow", allowed);
}

}  // namespace

std::optional<HttpAnswer> ServiceRoutes::fault_answer(const HttpRequest& req) const {
  if (std::optional<std::string> location = faults_.redirect_for(req.path)) {
    HttpAnswer a;
    a.status = 302;
    return a.set("Location", *location);
  }
  std::optional<int> status = faults_.status_for(req.path);
  if (!status) return std::nullopt;
  if (*status == 204 || *status == 304) return HttpAnswer{.status = *status};
  return HttpAnswer::plain(*status, "fault\n");
}

void ServiceRoutes::answer(const HttpRequest& req, const Reply& reply) const {
  if (std::optional<HttpAnswer> fault = fault_answer(req)) return reply(std::move(*fault));
  if (req.path == "/0/fetch" && proxy_) {
    if (req.message.method() != boost::beast::http::verb::get) return reply(wrong_method("GET"));
    return proxy_->fetch(req, reply);
  }
  reply(answer_now(req));
}

HttpAnswer ServiceRoutes::answer_now(const HttpRequest& req) const {
  const std::string& path = req.path;
  if (path == "/0/assets/validateURL.php") {
    if (req.message.method() != boost::beast::http::verb::post) return wrong_method("POST");
    return answers_.validate(req);
  }
  bool known = path == "/" || path == "/0/assets/shortcuts.json" ||
               path == "/0/assets/trInfoV3.json" ||
               (path.starts_with("/packs/") && path.size() > 7) ||
               (app_ && (path == "/app" || path.starts_with("/app/")));
  if (!known) return not_found();
  if (!req.is_get_or_head()) return wrong_method("GET, HEAD");
  if (path == "/") return answers_.help(req);
  if (path == "/0/assets/shortcuts.json") return answers_.shortcuts();
  if (path == "/0/assets/trInfoV3.json") return answers_.app_info();
  if (path.starts_with("/packs/")) return packs_.serve(req, std::string_view(path).substr(7));
  return app_->serve(req);
}
