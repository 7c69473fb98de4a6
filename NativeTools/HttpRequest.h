// Blocking web requests. A request goes to the host of the address's authority only; credentials are sent with
// the Basic scheme (in the clear over plain http, as the peer asks) and never logged, and certificates are
// always verified. Every failure is a result value; nothing is thrown for network errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Talvor
{

enum class HttpResult : std::int32_t
{
    Ok = 0,           // status 200 to 299, and the body read when it was wanted
    Redirect = 1,     // status 300 to 399, and the body read when it was wanted
    Timeout = 2,      // sending the request timed out
    NotFound = 3,     // status 404
    Unauthorized = 4, // status 401
    InvalidUrl = 5,   // not "http://" or "https://" (exact case), or an address that cannot be split
    Failed = 6,       // any other failure
};

// The parts of an address as a request uses them.
struct HttpUrlParts
{
    bool secure = false;
    std::wstring host;
    std::uint16_t port = 0; // 0: the scheme's default
    std::wstring path;      // from the end of the authority on, always starting with '/'; empty when nothing follows
    bool hasUserInfo = false;
    std::wstring user;
    std::wstring password;
};

// Splits the address: the user information "user:password@" is looked for only in the authority (before the
// first '/', '?' or '#'), the port after the first ':' that follows it. Gives Ok, or InvalidUrl for another
// scheme, an address holding a NUL, user information without ':', an authority with more than one '@', or a
// port outside 0 to 65535.
HttpResult ParseHttpUrl(std::wstring_view url, HttpUrlParts& parts);

// GET, or POST when body is given and not empty. response, when given, receives the body, and an empty body is
// then Failed. The address's user information replaces user and password. Blocks until the exchange ends.
HttpResult SendHttpRequest(std::wstring_view url, std::string* response, const std::string* body,
                           std::wstring_view user, std::wstring_view password);

// True when the address answers with a status from 200 to 299.
bool CheckUrl(std::wstring_view url, std::wstring_view user, std::wstring_view password);

} // namespace Talvor
