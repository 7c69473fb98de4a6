// The checks of a request that hold on every platform, in front of the platform's HTTP client.
#include "NativeTools/Platform/WebRequest.h"

#include "NativeTools/Platform/SystemCalls.h"

namespace Talvor::Platform
{
namespace
{

// The host as a name or address that a resolver looks up. Anything else (a '@', '#', '?', '/' or blank) would
// make the address that the client builds name another host than the one given, with the credentials going there.
bool IsHostName(const std::string& host)
{
    if (host.empty())
        return false;
    for (const char c : host)
    {
        const auto byte = static_cast<unsigned char>(c);
        const bool allowed = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                             (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte >= 0x80;
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

WebOutcome SendWebRequest(const WebRequest& request, int& status, std::string& body)
{
    if (!IsHostName(request.host) || (!request.path.empty() && request.path.front() != '/'))
        return WebOutcome::Failed;
    return System::SendWebRequest(request, status, body);
}

} // namespace Talvor::Platform
