// quendrix-smb-slowproxy ADDRESS PORT TARGET_ADDRESS TARGET_PORT HOLD_FILE: a
// slow station. It takes connections on ADDRESS:PORT and passes them on to
// the station's real smbd; every chunk the client sends is held for the
// number of milliseconds HOLD_FILE holds (read at each chunk, so a test can
// change it; missing or empty: none) before it goes on. What a client sent
// before it went away still reaches the station, late, as over a slow link.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::string g_holdFile;

int holdMs()
{
    std::ifstream in(g_holdFile);
    int ms = 0;
    return in >> ms ? ms : 0;
}

bool sendAll(int fd, const char* p, ssize_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, p, size_t(n), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= w;
    }
    return true;
}

// One direction of a connection; ends by closing the far side's writing half.
void pump(int from, int to, bool held)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::recv(from, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        if (held) {
            if (const int ms = holdMs(); ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
        if (!sendAll(to, buf, n))
            break;
    }
    ::shutdown(to, SHUT_WR);
}

sockaddr_in address(const char* ip, const char* port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<unsigned short>(std::atoi(port)));
    if (::inet_pton(AF_INET, ip, &a.sin_addr) != 1) {
        std::fprintf(stderr, "quendrix-smb-slowproxy: bad address %s\n", ip);
        std::exit(2);
    }
    return a;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: quendrix-smb-slowproxy ADDRESS PORT TARGET_ADDRESS "
                             "TARGET_PORT HOLD_FILE\n");
        return 2;
    }
    g_holdFile = argv[5];
    const sockaddr_in listenAt = address(argv[1], argv[2]);
    const sockaddr_in target = address(argv[3], argv[4]);
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&listenAt), sizeof listenAt) != 0 ||
        ::listen(s, 128) != 0) {
        std::perror("quendrix-smb-slowproxy");
        return 1;
    }
    for (;;) {
        const int client = ::accept(s, nullptr, nullptr);
        if (client < 0)
            continue;
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
            ::close(server);
            ::close(client);
            continue;
        }
        std::thread([client, server] {
            std::thread back(pump, server, client, false);
            pump(client, server, true);
            back.join();
            ::close(client);
            ::close(server);
        }).detach();
    }
}
