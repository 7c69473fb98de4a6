// One blocking HTTP or HTTPS exchange, behind the project's own names. Certificates are always verified, no
// proxy is used, and redirects are followed (never from https to plain http).
#pragma once

#include <cstdint>
#include <string>

namespace Talvor::Platform
{

struct WebRequest
{
    bool secure = false;
    std::string host;       // UTF-8 host name or address; any other character fails the request
    std::uint16_t port = 0; // 0: the scheme's default port
    std::string path;       // UTF-8, from the first '/' on, or empty
    std::string user;       // UTF-8; Basic credentials are sent when not empty
    std::string password;
    const std::string* body = nullptr; // POST when not null and not empty, else GET
    bool readBody = false;             // false: the response body is received and dropped
    int connectTimeoutMs = 60000;
    int idleTimeoutMs = 30000; // no progress for this long ends the exchange as timed out
};

enum class WebOutcome
{
    Completed, // a status was received
    TimedOut,  // the exchange timed out before any response arrived
    Failed,
};

// Sends the request; on Completed, status holds the final status code and body (when readBody) the body.
// Safe to call from several threads at once.
WebOutcome SendWebRequest(const WebRequest& request, int& status, std::string& body);

} // namespace Talvor::Platform
