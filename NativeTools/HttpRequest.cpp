#include "NativeTools/HttpRequest.h"

#include "NativeTools/Platform/Utf8.h"
#include "NativeTools/Platform/WebRequest.h"

namespace Talvor
{
namespace
{

const std::wstring PlainScheme = L"http://";
const std::wstring SecureScheme = L"https://";

// Digits at the front as _wtoi reads them (a sign allowed, nothing after the digits matters); false when the
// number is outside the port range.
bool ReadPort(std::wstring_view text, std::uint16_t& port)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
    {
        value = value * 10 + static_cast<std::uint32_t>(text[i] - L'0');
        if (value > 65535)
            return false;
    }
    if (negative && value != 0)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

HttpResult MapStatus(int status, std::string* response, const std::string& body)
{
    if (status >= 200 && status <= 399)
    {
        if (response)
        {
            if (body.empty())
                return HttpResult::Failed;
            *response = body;
        }
        return status < 300 ? HttpResult::Ok : HttpResult::Redirect;
    }
    if (status == 401)
        return HttpResult::Unauthorized;
    if (status == 404)
        return HttpResult::NotFound;
    return HttpResult::Failed;
}

} // namespace

HttpResult ParseHttpUrl(std::wstring_view url, HttpUrlParts& parts)
{
    // A NUL would end the address early for whoever reads it as a terminated text.
    if (url.find(L'\0') != std::wstring_view::npos)
        return HttpResult::InvalidUrl;
    std::wstring_view rest;
    if (url.starts_with(PlainScheme))
        rest = url.substr(PlainScheme.size());
    else if (url.starts_with(SecureScheme))
        rest = url.substr(SecureScheme.size());
    else
        return HttpResult::InvalidUrl;
    parts.secure = url.starts_with(SecureScheme);

    // The authority ends where every browser and libcurl end it, so that user information cannot be taken
    // from a query or fragment and the host named after it. A query right after the host is asked of "/".
    const std::size_t pathStart = std::min(rest.find_first_of(L"/?#"), rest.size());
    parts.path = std::wstring(rest.substr(pathStart));
    if (!parts.path.empty() && parts.path.front() != L'/')
        parts.path.insert(parts.path.begin(), L'/');
    const std::wstring_view authority = rest.substr(0, pathStart);

    std::size_t hostStart = 0;
    const std::size_t at = authority.find(L'@');
    // An unescaped '@' belongs in neither the user information nor the host, so a second one leaves open
    // which host is meant: readers split such an address at different '@'s and connect to different hosts.
    if (at != std::wstring_view::npos && authority.find(L'@', at + 1) != std::wstring_view::npos)
        return HttpResult::InvalidUrl;
    parts.hasUserInfo = at != std::wstring_view::npos;
    if (parts.hasUserInfo)
    {
        const std::size_t colon = authority.find(L':');
        if (colon > at)
            return HttpResult::InvalidUrl;
        parts.user = std::wstring(authority.substr(0, colon));
        parts.password = std::wstring(authority.substr(colon + 1, at - colon - 1));
        hostStart = at + 1;
    }

    const std::wstring_view hostAndPort = authority.substr(hostStart);
    const std::size_t portSeparator = hostAndPort.find(L':');
    parts.port = 0;
    if (portSeparator != std::wstring_view::npos && !ReadPort(hostAndPort.substr(portSeparator + 1), parts.port))
        return HttpResult::InvalidUrl;
    parts.host = std::wstring(hostAndPort.substr(0, portSeparator));
    return HttpResult::Ok;
}

HttpResult SendHttpRequest(std::wstring_view url, std::string* response, const std::string* body,
                           std::wstring_view user, std::wstring_view password)
{
    HttpUrlParts parts;
    const HttpResult parsed = ParseHttpUrl(url, parts);
    if (parsed != HttpResult::Ok)
        return parsed;

    Platform::WebRequest request;
    request.secure = parts.secure;
    // UTF-8 on every platform, a character beyond U+FFFF as one four-byte sequence: the ANSI code page is UTF-8
    // in the POSIX build only.
    request.host = Platform::WideAsUtf8(parts.host);
    request.port = parts.port;
    // A fragment belongs to the reader of the page and is never sent.
    request.path = Platform::WideAsUtf8(std::wstring_view(parts.path).substr(0, parts.path.find(L'#')));
    request.user = Platform::WideAsUtf8(parts.hasUserInfo ? std::wstring_view(parts.user) : user);
    request.password = Platform::WideAsUtf8(parts.hasUserInfo ? std::wstring_view(parts.password) : password);
    request.body = body;
    request.readBody = response != nullptr;

    int status = 0;
    std::string received;
    switch (Platform::SendWebRequest(request, status, received))
    {
    case Platform::WebOutcome::Completed:
        return MapStatus(status, response, received);
    case Platform::WebOutcome::TimedOut:
        return HttpResult::Timeout;
    case Platform::WebOutcome::Failed:
        break;
    }
    return HttpResult::Failed;
}

bool CheckUrl(std::wstring_view url, std::wstring_view user, std::wstring_view password)
{
    return SendHttpRequest(url, nullptr, nullptr, user, password) == HttpResult::Ok;
}

} // namespace Talvor
