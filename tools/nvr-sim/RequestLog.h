#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

// What the simulator saw of one request, for tests to inspect.
struct RequestRecord {
    std::string method;
    std::string path;
    std::string query;                 // raw, as sent
    std::string version;               // "HTTP/1.0" / "HTTP/1.1"
    std::string user;                  // authenticated user, or ""
    std::string auth = "none";         // scheme the request used: "basic", "digest", "none"
    bool tls = false;
    std::vector<std::pair<std::string, std::string>> headers;   // never Authorization
    int status = 0;                    // 0: nothing was sent (stalled)

    nlohmann::json toJson() const;
};

class RequestLog {
public:
    void append(RequestRecord record);
    void clear();
    nlohmann::json toJson() const;     // oldest first

private:
    mutable std::mutex mMutex;
    std::vector<RequestRecord> mRecords;
};
