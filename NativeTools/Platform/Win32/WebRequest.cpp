// One WinHTTP session per request: no proxy, certificate checks left on (WinHTTP's default), redirects followed
// by WinHTTP except from https to http (its default policy), the body read in pieces of 4096 bytes.
#include "NativeTools/Platform/SystemCalls.h"

#include "NativeTools/Platform/Utf8.h"

#include <windows.h>

#include <winhttp.h>

namespace Talvor::Platform
{
namespace
{

// Owns one WinHTTP handle, so that every early return closes it; a copy would close it twice.
// SendWebRequest declares session, connection and exchange in that order, and destruction in
// reverse closes children before their parents.
class InternetHandle
{
public:
    explicit InternetHandle(HINTERNET handle) : handle_(handle) {}
    ~InternetHandle()
    {
        if (handle_)
            WinHttpCloseHandle(handle_);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;

    HINTERNET Get() const { return handle_; }

private:
    HINTERNET handle_;
};

// A timeout counts as TimedOut only when no response has begun. Call this straight after the
// failed function, before another call can change the last error.
WebOutcome FailureOutcome(bool responseStarted)
{
    return GetLastError() == ERROR_WINHTTP_TIMEOUT && !responseStarted ? WebOutcome::TimedOut : WebOutcome::Failed;
}

} // namespace

// Completed means that a whole response arrived, even with a status such as 404. status is written
// only then, while a read that fails midway leaves the pieces received so far in body.
WebOutcome System::SendWebRequest(const WebRequest& request, int& status, std::string& body)
{
    body.clear();
    const InternetHandle session(
        WinHttpOpen(L"Talvor", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session.Get())
        return WebOutcome::Failed;
    // Name resolution unlimited, as WinHTTP's default; connect, send and receive as asked.
    WinHttpSetTimeouts(session.Get(), 0, request.connectTimeoutMs, request.idleTimeoutMs, request.idleTimeoutMs);
    // Port 0 selects the scheme's default: 443 when secure, otherwise 80.
    const INTERNET_PORT port =
        request.port != 0 ? request.port : (request.secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
    const std::wstring host = Utf8AsWide(request.host);
    const InternetHandle connection(WinHttpConnect(session.Get(), host.c_str(), port, 0));
    if (!connection.Get())
        return WebOutcome::Failed;
    // The body decides the method: null or empty makes a GET, anything else a POST.
    const bool post = request.body != nullptr && !request.body->empty();
    const std::wstring path = Utf8AsWide(request.path.empty() ? std::string("/") : request.path);
    const InternetHandle exchange(WinHttpOpenRequest(connection.Get(), post ? L"POST" : L"GET", path.c_str(), nullptr,
                                                     WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                     request.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!exchange.Get())
        return WebOutcome::Failed;
    if (!request.user.empty())
    {
        const std::wstring user = Utf8AsWide(request.user);
        const std::wstring password = Utf8AsWide(request.password);
        if (!WinHttpSetCredentials(exchange.Get(), WINHTTP_AUTH_TARGET_SERVER, WINHTTP_AUTH_SCHEME_BASIC, user.c_str(),
                                   password.c_str(), nullptr))
            return WebOutcome::Failed;
    }
    const DWORD bodySize = post ? static_cast<DWORD>(request.body->size()) : 0;
    void* bodyData = post ? const_cast<char*>(request.body->data()) : WINHTTP_NO_REQUEST_DATA;
    // bodySize is passed as both the optional data's length and the total length, so the whole
    // body goes out here and no WinHttpWriteData follows.
    if (!WinHttpSendRequest(exchange.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, bodyData, bodySize, bodySize, 0))
        return FailureOutcome(false);
    if (!WinHttpReceiveResponse(exchange.Get(), nullptr))
        return FailureOutcome(false);
    DWORD code = 0;
    DWORD codeSize = sizeof code;
    // The NUMBER flag has the status delivered as a DWORD instead of text, so codeSize must hold
    // the size of one.
    if (!WinHttpQueryHeaders(exchange.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &code, &codeSize, WINHTTP_NO_HEADER_INDEX) ||
        code == 0)
        return WebOutcome::Failed;
    char buffer[4096];
    // A successful read of 0 bytes marks the end. The loop drains the response even when readBody
    // is false, so a broken transfer is still noticed. A timeout here is Failed, since the
    // response has already begun.
    for (;;)
    {
        DWORD read = 0;
        if (!WinHttpReadData(exchange.Get(), buffer, sizeof buffer, &read))
            return WebOutcome::Failed;
        if (read == 0)
            break;
        if (request.readBody)
            body.append(buffer, read);
    }
    status = static_cast<int>(code);
    return WebOutcome::Completed;
}

} // namespace Talvor::Platform
