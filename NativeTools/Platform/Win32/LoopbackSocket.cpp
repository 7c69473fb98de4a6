// Loopback TCP on Winsock 2; the library is started once, on first use.
#include "NativeTools/Platform/LoopbackSocket.h"

#include <winsock2.h>

#include <ws2tcpip.h>

#include <algorithm>

namespace Talvor::Platform
{
namespace
{

bool EnsureWinsock()
{
    // The initialisation of a local static runs once even when threads race for it. A failure is
    // kept as well: later calls return false without another try.
    static const bool started = []
    {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET ToSocket(SocketHandle handle)
{
    return static_cast<SOCKET>(handle);
}

// An error or a hang-up also makes the poll return a positive count, and the accept or recv that
// follows then reports it. A timeout of 0 does not wait; a negative one waits without limit.
bool WaitReadable(SocketHandle socket, int timeoutMs)
{
    WSAPOLLFD entry{ToSocket(socket), POLLRDNORM, 0};
    return WSAPoll(&entry, 1, timeoutMs) > 0;
}

} // namespace

SocketHandle ListenOnLoopback(std::uint16_t& port)
{
    if (!EnsureWinsock())
        return InvalidSocket;
    // A child process that inherited the listener would keep the port open after this process
    // closed it.
    const SOCKET listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (listener == INVALID_SOCKET)
        return InvalidSocket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one; getsockname below reads back which it was.
    address.sin_port = 0;
    int length = sizeof address;
    // No other socket may bind the same port while this one listens.
    BOOL exclusive = TRUE;
    // This has to be set before bind to take effect.
    setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        closesocket(listener);
        return InvalidSocket;
    }
    port = ntohs(address.sin_port);
    return static_cast<SocketHandle>(listener);
}

SocketHandle AcceptConnection(SocketHandle listener, int timeoutMs)
{
    if (!WaitReadable(listener, timeoutMs))
        return InvalidSocket;
    const SOCKET connection = accept(ToSocket(listener), nullptr, nullptr);
    if (connection == INVALID_SOCKET)
        return InvalidSocket;
    SetHandleInformation(reinterpret_cast<HANDLE>(connection), HANDLE_FLAG_INHERIT, 0);
    return static_cast<SocketHandle>(connection);
}

// Returns -1 for a timeout as well as for an error, and 0 once the peer has closed its side.
std::ptrdiff_t ReceiveSome(SocketHandle socket, char* buffer, std::size_t size, int timeoutMs)
{
    if (!WaitReadable(socket, timeoutMs))
        return -1;
    // recv takes an int, so a size of 3 GiB is cut to 1 GiB; the caller has to expect fewer bytes
    // than asked for anyway.
    const int count = recv(ToSocket(socket), buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
    return count < 0 ? -1 : count;
}

bool SendAll(SocketHandle socket, std::string_view data)
{
    while (!data.empty())
    {
        // send may take only part of the data, so the rest goes round again. After a false result
        // some of the data may already have been sent.
        const int count =
            send(ToSocket(socket), data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 30)), 0);
        if (count <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

void CloseSocket(SocketHandle socket)
{
    if (socket != InvalidSocket)
        closesocket(ToSocket(socket));
}

} // namespace Talvor::Platform
