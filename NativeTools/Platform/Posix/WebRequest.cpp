// Stands in for WinHTTP: libcurl with one easy handle per request, certificate checks left on.
#include "NativeTools/Platform/SystemCalls.h"

#include <curl/curl.h>

#include <memory>

namespace Talvor::Platform
{
namespace
{

// The process-wide library state, set up once; a failed set-up is not retried.
bool InitializeCurl()
{
    // Concurrent first callers wait here until the one initialization has finished, since a
    // function-local static is initialized under a guard.
    static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialized;
}

// State that both callbacks share through their context pointer for one transfer; a null body
// means the response bytes are dropped.
struct Transfer
{
    std::string* body;
    bool responseStarted = false;
};

// Must report the full size even when the bytes are dropped: libcurl takes a smaller count as a
// write error and aborts the transfer.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* context)
{
    auto& transfer = *static_cast<Transfer*>(context);
    transfer.responseStarted = true;
    if (transfer.body)
        transfer.body->append(data, size * count);
    return size * count;
}

// Header lines arrive before the body, so a response that stalls before its first body byte
// already counts as started.
std::size_t OnHeader(char*, std::size_t size, std::size_t count, void* context)
{
    static_cast<Transfer*>(context)->responseStarted = true;
    return size * count;
}

struct CurlDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::string BuildUrl(const WebRequest& request)
{
    std::string url = request.secure ? "https://" : "http://";
    url += request.host;
    // Port 0 leaves the port out of the URL, so the scheme's default applies: 443 for https, 80
    // for http.
    if (request.port != 0)
        url += ':' + std::to_string(request.port);
    url += request.path.empty() ? "/" : request.path;
    return url;
}

} // namespace

WebOutcome System::SendWebRequest(const WebRequest& request, int& status, std::string& body)
{
    if (!InitializeCurl())
        return WebOutcome::Failed;
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle)
        return WebOutcome::Failed;
    CURL* curl = handle.get();

    const std::string url = BuildUrl(request);
    Transfer transfer{request.readBody ? &body : nullptr};
    body.clear();

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, request.secure ? "https" : "http");
    // A redirect may move a plain request up to https, but never a secure one down to http.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, request.secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // The asterisk matches every host, so proxies set in the environment are bypassed too.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a multithreaded
    // process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Whole seconds, rounded up: 1500 ms gives 2499 / 1000 = 2, and 1 ms gives 1 rather than 0,
    // which would switch the idle check off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>((request.idleTimeoutMs + 999) / 1000));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);

    if (!request.user.empty())
    {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
    }

    // The request carries no headers beyond those the protocol needs.
    curl_slist* headers = nullptr;
    // A name with nothing after the colon removes the header that libcurl would otherwise add
    // itself.
    for (const char* header : {"Accept:", "Expect:", "Content-Type:"})
        headers = curl_slist_append(headers, header);
    // libcurl does not copy the list, so it has to stay alive until the transfer is over.
    std::unique_ptr<curl_slist, HeaderListDeleter> headerList(headers);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.body && !request.body->empty())
    {
        // The explicit size keeps zero bytes in the body intact. Setting the fields makes the
        // request a POST; without a body it stays a GET.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
    }

    const CURLcode result = curl_easy_perform(curl);
    // A timeout counts as TimedOut only while nothing has come back; once a header or body byte
    // has arrived, it is Failed.
    if (result == CURLE_OPERATION_TIMEDOUT && !transfer.responseStarted)
        return WebOutcome::TimedOut;
    if (result != CURLE_OK)
        return WebOutcome::Failed;
    long code = 0;
    // An HTTP error such as 404 still ends as Completed with its code in status, which is left
    // unwritten on the other outcomes.
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code == 0)
        return WebOutcome::Failed;
    status = static_cast<int>(code);
    return WebOutcome::Completed;
}

} // namespace Talvor::Platform
