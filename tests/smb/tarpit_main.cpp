// quendrix-smb-tarpit ADDRESS PORT: a station that takes every connection
// and never says a word, the way a hung computer looks from the network.
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quendrix-smb-tarpit ADDRESS PORT\n");
        return 2;
    }
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<unsigned short>(std::atoi(argv[2])));
    if (::inet_pton(AF_INET, argv[1], &a.sin_addr) != 1 ||
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 128) != 0) {
        std::perror("quendrix-smb-tarpit");
        return 1;
    }
    // Keep every connection open and unread.
    std::vector<int> held;
    for (;;) {
        const int c = ::accept(s, nullptr, nullptr);
        if (c >= 0)
            held.push_back(c);
    }
}
