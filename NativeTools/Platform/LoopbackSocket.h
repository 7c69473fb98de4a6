// TCP on the loopback address only, for servers that a process runs for itself (test peers). Handles are the
// project's own; every call is bounded by the time-out it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Talvor::Platform
{

using SocketHandle = std::intptr_t;
inline constexpr SocketHandle InvalidSocket = -1;

// Listens on 127.0.0.1 at a free port chosen by the system; InvalidSocket on failure.
SocketHandle ListenOnLoopback(std::uint16_t& port);
// Waits up to timeoutMs for a connection; InvalidSocket when none came.
SocketHandle AcceptConnection(SocketHandle listener, int timeoutMs);
// Waits up to timeoutMs for data; the byte count, 0 when the peer closed, -1 on error or time-out.
std::ptrdiff_t ReceiveSome(SocketHandle socket, char* buffer, std::size_t size, int timeoutMs);
bool SendAll(SocketHandle socket, std::string_view data);
void CloseSocket(SocketHandle socket);

} // namespace Talvor::Platform
