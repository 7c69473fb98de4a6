/*
 * Serves HTTP requests one connection at a time on a background thread: Serve accepts, Answer
 * reads the head and body, ParseHead fills in the request, and the handler's response is written
 * back before the connection is closed. Waiting for connections and for data is cut into short
 * slices, so that the thread notices the stopping_ flag set by the destructor. The recorded
 * requests are shared with the caller's threads and guarded by mutex_.
 */
#include "LoopbackHttpServer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace Talvor::Testing
{
namespace
{

constexpr int PollMs = 50;
// One limit covers the whole connection, head and body together, and also bounds how long a
// response with neverAnswer is held open.
constexpr auto ReadLimit = std::chrono::seconds(5);

std::string Lower(std::string text)
{
    // The parameter is unsigned because std::tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Expects a head that still ends with the line end of its last line. For "GET /x HTTP/1.1" the
// blanks are at 3 and 6, which gives the method "GET" and the target "/x". Fewer than two blanks
// make it fail; the version is not looked at.
bool ParseHead(const std::string& head, RecordedRequest& request)
{
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const std::size_t firstBlank = requestLine.find(' ');
    const std::size_t secondBlank = requestLine.find(' ', firstBlank + 1);
    if (firstBlank == std::string::npos || secondBlank == std::string::npos)
        return false;
    request.method = requestLine.substr(0, firstBlank);
    request.target = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    while (lineEnd != std::string::npos && lineEnd + 2 < head.size())
    {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd - start);
        const std::size_t colon = line.find(':');
        // A line without a colon is skipped. Names are lowered so that lookups need not care about
        // case, and a repeated header keeps its last value.
        if (colon != std::string::npos)
            request.headers[Lower(line.substr(0, colon))] = Trim(line.substr(colon + 1));
    }
    return true;
}

const char* ReasonPhrase(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

// The initializers depend on the order of the members: port_ is declared before listener_, so its
// default of 0 is in place before ListenOnLoopback receives it. Declared later, it would be reset
// to 0 afterwards.
LoopbackHttpServer::LoopbackHttpServer(Handler handler)
    : handler_(std::move(handler)), listener_(Platform::ListenOnLoopback(port_))
{
    if (listener_ == Platform::InvalidSocket)
        throw std::runtime_error("cannot listen on the loopback address");
    // Started last, when the members that Serve uses are ready and the listener is known to be
    // valid.
    thread_ = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The order counts: the flag ends the loop, the join waits for the current connection, and
    // only then is the listener closed, so Serve does not use a closed socket.
    stopping_ = true;
    thread_.join();
    Platform::CloseSocket(listener_);
}

std::wstring LoopbackHttpServer::Url(const std::wstring& path) const
{
    return L"http://127.0.0.1:" + std::to_wstring(port_) + path;
}

std::vector<RecordedRequest> LoopbackHttpServer::GetRequests() const
{
    // Returns a copy made under the lock, so the caller can walk through it while the server adds
    // more.
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackHttpServer::Serve()
{
    while (!stopping_)
    {
        const Platform::SocketHandle connection = Platform::AcceptConnection(listener_, PollMs);
        // No connection within the slice also ends up here, and the loop then looks at stopping_
        // again.
        if (connection == Platform::InvalidSocket)
            continue;
        Answer(connection);
        Platform::CloseSocket(connection);
    }
}

void LoopbackHttpServer::Answer(Platform::SocketHandle connection)
{
    const auto deadline = std::chrono::steady_clock::now() + ReadLimit;
    std::string received;
    char buffer[4096];
    std::size_t headEnd;
    // Searches all the text received so far, because the blank line can be split between two
    // reads.
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos)
    {
        const std::ptrdiff_t count = Platform::ReceiveSome(connection, buffer, sizeof buffer, PollMs);
        // Zero means that the client has closed. A negative count falls through and is tried again
        // until the deadline.
        if (count == 0 || stopping_ || std::chrono::steady_clock::now() > deadline)
            return;
        if (count > 0)
            received.append(buffer, static_cast<std::size_t>(count));
    }
    RecordedRequest request;
    if (!ParseHead(received.substr(0, headEnd + 2), request))
        return;
    const std::size_t length =
        request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
    // The last read may have gone past the head. With headEnd at 100 the four bytes of the blank
    // line end at 103, and the body starts at 104.
    request.body = received.substr(headEnd + 4);
    while (request.body.size() < length && !stopping_ && std::chrono::steady_clock::now() < deadline)
    {
        const std::ptrdiff_t count = Platform::ReceiveSome(connection, buffer, sizeof buffer, PollMs);
        if (count == 0)
            return;
        if (count > 0)
            request.body.append(buffer, static_cast<std::size_t>(count));
    }
    {
        // Recorded before the reply goes out, so a client that has its answer finds the request in
        // GetRequests. The lock is released before the handler runs, which lets the handler call
        // GetRequests without a deadlock.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }

    const CannedResponse response = handler_(request);
    if (response.neverAnswer)
    {
        // Incoming bytes are read and dropped, just to notice when the client gives up.
        while (!stopping_ && std::chrono::steady_clock::now() < deadline &&
               Platform::ReceiveSome(connection, buffer, sizeof buffer, PollMs) != 0)
        {
        }
        return;
    }
    std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonPhrase(response.status) + "\r\n";
    // A 204 response has no content in HTTP, so it carries no length.
    if (response.status != 204)
        reply += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    reply += "Connection: close\r\n\r\n" + response.body;
    Platform::SendAll(connection, reply);
}

} // namespace Talvor::Testing
