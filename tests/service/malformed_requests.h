#pragma once
#include <ostream>
#include <string>
#include <vector>

// Requests that a server facing the internet must refuse, with the status it answers, for the
// limit tests and the memory test of the attacks. Each ends its connection.
struct MalformedRequest {
  std::string name;
  std::string bytes;
  int status;
};

// Failure messages show a case by its name, not as bytes.
inline void PrintTo(const MalformedRequest& m, std::ostream* os) { *os << m.name; }

inline std::string validation_head(const std::string& framing) {
  return "POST /0/assets/validateURL.php HTTP/1.1\r\nHost: a\r\n" + framing + "\r\n";
}

inline std::string header_lines(int count, std::size_t value_size) {
  std::string lines;
  for (int i = 0; i < count; ++i)
    lines += "X-Line-" + std::to_string(i) + ": " + std::string(value_size, 'v') + "\r\n";
  return lines;
}

inline const std::vector<MalformedRequest>& malformed_requests() {
  static const std::vector<MalformedRequest> cases = {
      {"duplicate_content_length",
       validation_head("Content-Length: 3\r\nContent-Length: 3\r\n") + "z=x", 400},
      {"conflicting_content_length",
       validation_head("Content-Length: 3\r\nContent-Length: 4\r\n") + "z=xy", 400},
      {"content_length_list", validation_head("Content-Length: 3, 3\r\n") + "z=x", 400},
      {"content_length_and_chunked",
       validation_head("Content-Length: 3\r\nTransfer-Encoding: chunked\r\n") +
           "3\r\nz=x\r\n0\r\n\r\n",
       400},
      {"unknown_transfer_encoding", validation_head("Transfer-Encoding: gzip\r\n") + "z=x", 400},
      {"chunked_twice", validation_head("Transfer-Encoding: chunked, chunked\r\n") + "0\r\n\r\n",
       400},
      {"two_transfer_encodings",
       validation_head("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n") +
           "0\r\n\r\n",
       400},
      {"bad_chunk_size", validation_head("Transfer-Encoding: chunked\r\n") + "zz\r\nz=x\r\n", 400},
      {"body_over_the_limit_by_length", validation_head("Content-Length: 100000\r\n"), 413},
      {"chunked_body_over_the_limit",
       validation_head("Transfer-Encoding: chunked\r\n") +
           [] {
             std::string chunks;
             for (int i = 0; i < 20; ++i) chunks += "1000\r\n" + std::string(4096, 'a') + "\r\n";
             return chunks + "0\r\n\r\n";
           }(),
       413},
      {"too_many_header_lines", "GET / HTTP/1.1\r\nHost: a\r\n" + header_lines(101, 10) + "\r\n",
       431},
      {"head_too_large", "GET / HTTP/1.1\r\nHost: a\r\n" + header_lines(40, 1000) + "\r\n", 431},
      {"header_line_too_long",
       "GET / HTTP/1.1\r\nHost: a\r\nX-Long: " + std::string(9000, 'a') + "\r\n\r\n", 400},
      {"target_too_long", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: a\r\n\r\n", 414},
      {"no_host", "GET / HTTP/1.1\r\n\r\n", 400},
      {"two_hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
      {"not_a_request_line", "HELLO\r\n\r\n", 400},
      {"space_before_colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", 400},
  };
  return cases;
}
