#pragma once

// The requests the simulator's suites send, whichever file a test is in.

#include "RawConnection.h"

#include <httplib.h>

#include <string>

namespace wp::test {

class NvrSim;

// On the wire, over a RawConnection.

// An Authorization header line for HTTP Basic.
std::string basic(const std::string &user, const std::string &password);

// The Authorization line of the default scenario's admin.
extern const std::string adminAuth;

// The text of a GET as the admin, with `headers` after the credentials.
std::string request(const std::string &target, const std::string &headers = "",
                    const std::string &version = "HTTP/1.0");

// A GET with exactly `headers`, read until the simulator closes the connection
// or replyLimit has passed.
RawResponse rawGet(int port, const std::string &target, const std::string &headers = "",
                   const std::string &version = "HTTP/1.0");

// With a plain HTTP client, which waits for a reply as long as a raw read does.

// A GET as `user`, or without credentials when `user` is null.
httplib::Result fetch(const NvrSim &sim, const std::string &target, const char *user = "admin",
                      const char *password = "admin-pass");

// The body of a GET as `user` (see fetch), which must answer 200.
std::string get(const NvrSim &sim, const std::string &target, const char *user = "admin",
                const char *password = "admin-pass");

// The body of a GET as the admin, whatever its status.
std::string body(const NvrSim &sim, const std::string &target);

// The status of a GET as the admin; 0 without a reply.
int status(const NvrSim &sim, const std::string &target);

} // namespace wp::test
