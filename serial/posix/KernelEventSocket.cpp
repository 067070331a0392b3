#include "serial/posix/KernelEventSocket.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace trimora {

namespace {

// The kernel's own multicast group; udev rebroadcasts on group 2, where it runs.
constexpr unsigned kKernelGroup = 1;
// A uevent's text is at most 2048 bytes, its header and DEVPATH included.
constexpr std::size_t kMessageRoom = 8192;

}  // namespace

int TKernelEventSocket::Open() {
    Close();
    const int fd =
        ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) return errno;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kKernelGroup;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    FFd = fd;
    return 0;
}

void TKernelEventSocket::Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
}

TKernelEventSocket::TReceived TKernelEventSocket::ReceiveAll() {
    TReceived received;
    if (FFd < 0) return received;
    char buffer[kMessageRoom];
    for (;;) {
        sockaddr_nl sender{};
        iovec part{buffer, sizeof buffer};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t n = ::recvmsg(FFd, &message, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // ENOBUFS: the kernel dropped messages for us; the socket goes on.
            if (errno == ENOBUFS) {
                received.Missed = true;
                continue;
            }
            break;  // EAGAIN: all read
        }
        // Only the kernel speaks on its group; anything else is not believed.
        if (message.msg_namelen != sizeof sender || sender.nl_pid != 0) continue;
        if ((message.msg_flags & MSG_TRUNC) != 0) {
            received.Missed = true;
            continue;
        }
        if (auto event = ParseKernelTtyEvent(std::string_view(buffer, static_cast<std::size_t>(n))))
            received.Events.push_back(std::move(*event));
    }
    return received;
}

}  // namespace trimora
