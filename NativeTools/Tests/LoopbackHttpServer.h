// A small HTTP/1.1 server on 127.0.0.1 at a free port, run on its own thread for the life of the object. It
// answers each request on its own connection with what the handler returns, and records the requests.
#pragma once

#include "NativeTools/Platform/LoopbackSocket.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Talvor::Testing
{

struct RecordedRequest
{
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

struct CannedResponse
{
    int status = 200;
    std::string body;
    bool neverAnswer = false; // keep the connection open without a byte, until the server stops
};

class LoopbackHttpServer
{
public:
    using Handler = std::function<CannedResponse(const RecordedRequest&)>;

    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t GetPort() const { return port_; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::wstring Url(const std::wstring& path) const;
    std::vector<RecordedRequest> GetRequests() const;

private:
    void Serve();
    void Answer(Platform::SocketHandle connection);

    Handler handler_;
    std::uint16_t port_ = 0;
    Platform::SocketHandle listener_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    std::thread thread_;
};

} // namespace Talvor::Testing
