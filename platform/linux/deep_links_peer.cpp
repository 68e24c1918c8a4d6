#include "platform/deep_links.h"

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

bool peerIsCurrentUser(qintptr socketDescriptor)
{
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

}
