#include "NativeTools/Platform/LoopbackSocket.h"

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Talvor::Platform
{
namespace
{

// A hang-up or socket error also makes poll return above 0, so the accept or recv that follows
// reports it.
bool WaitReadable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    int result;
    do
        result = poll(&entry, 1, timeoutMs);
    while (result < 0 && errno == EINTR);
    return result > 0;
}

} // namespace

SocketHandle ListenOnLoopback(std::uint16_t& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return InvalidSocket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // Port 0 lets bind pick a free port; getsockname then writes the chosen one back into address.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        close(fd);
        return InvalidSocket;
    }
    port = ntohs(address.sin_port);
    return fd;
}

SocketHandle AcceptConnection(SocketHandle listener, int timeoutMs)
{
    if (!WaitReadable(static_cast<int>(listener), timeoutMs))
        return InvalidSocket;
    const int fd = accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
    return fd < 0 ? InvalidSocket : fd;
}

std::ptrdiff_t ReceiveSome(SocketHandle socket, char* buffer, std::size_t size, int timeoutMs)
{
    if (!WaitReadable(static_cast<int>(socket), timeoutMs))
        return -1;
    ssize_t count;
    do
        count = recv(static_cast<int>(socket), buffer, size, 0);
    while (count < 0 && errno == EINTR);
    return count;
}

bool SendAll(SocketHandle socket, std::string_view data)
{
    while (!data.empty())
    {
        // Without MSG_NOSIGNAL, sending to a closed peer would raise SIGPIPE. A send may take only
        // part: of 10 bytes with 4 taken, the loop goes on with the last 6.
        const ssize_t count = send(static_cast<int>(socket), data.data(), data.size(), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

void CloseSocket(SocketHandle socket)
{
    if (socket != InvalidSocket)
        close(static_cast<int>(socket));
}

} // namespace Talvor::Platform
