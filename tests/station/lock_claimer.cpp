// A hidden program of the customer's: connects to the service's channel and
// claims, every 100 ms, to show the lock. Runs until killed.
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("lock_claimer");
        return 1;
    }
    for (;;) {
        if (::write(fd, "locked\n", 7) != 7)
            return 1;
        ::usleep(100000);
    }
}
