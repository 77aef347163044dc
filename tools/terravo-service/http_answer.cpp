/*
 * Builds a text answer from a status, body and content type.
 */
#include "http_answer.h"

HttpAnswer HttpAnswer::plain(int status, std::string body, std::string_view type) {
  HttpAnswer a;
  a.status = status;
  a.text = std::move(body);
  a.headers.set("Content-Type", type);
  return a;
}
