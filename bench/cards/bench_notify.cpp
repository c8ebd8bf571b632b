// What the counter would pay to learn of a card request through SMB change
// notification on a station's command folder, against what it pays now: a
// read of card.inf on each idle station once a second. One station (PC1 of
// tests/smb/harness.sh), one libsmbclient context, as a station's worker
// holds it. Prints, for each way, the wall time and this process's CPU time
// per round, and for notification how long after the station's write of a
// request (written whole and renamed into place, as its service does) the
// callback runs.
//   bench/cards/run_notify.sh BUILD_DIR [ROUNDS]
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <libsmbclient.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
const std::string folderTail = "/C/Program Files/Vorlandix/QuendrixNet/command";

double cpuUs()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

double usSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.at(std::min(v.size() - 1, std::size_t(p * double(v.size()))));
}

void authenticate(SMBCCTX*, const char*, const char*, char*, int, char* user, int userLen, char*,
                  int)
{
    std::snprintf(user, std::size_t(userLen), "%s", "guest");
}

// The client settings the counter's workers use, in a folder of their own.
std::string makeHome()
{
    char templ[] = "/tmp/quendrix-bench-notify-XXXXXX";
    if (!::mkdtemp(templ))
        return {};
    const std::string home = templ;
    for (const char* sub : {"/.smb", "/cache", "/lock", "/state", "/private"})
        std::filesystem::create_directories(home + sub);
    std::ofstream(home + "/.smb/smb.conf")
        << "[global]\n  client min protocol = SMB2_02\n  name resolve order = host\n"
           "  name cache timeout = 0\n  disable netbios = yes\n  log level = 0\n"
           "  cache directory = "
        << home << "/cache\n  lock directory = " << home << "/lock\n  state directory = " << home
        << "/state\n  private dir = " << home << "/private\n";
    ::setenv("HOME", home.c_str(), 1);
    return home;
}

// As the station's service writes a request: whole, then renamed into place.
void writeRequest(const std::string& folder, int round)
{
    const std::string tmp = folder + "/card.inf.new";
    std::ofstream(tmp) << std::hex << (round + 1) << "\r\ncard 1AB123C2G\r\n";
    std::filesystem::rename(tmp, folder + "/card.inf");
}

struct Notified {
    Clock::time_point at;
    bool seen = false;
};

int onChange(const smbc_notify_callback_action* actions, size_t count, void* data)
{
    auto* n = static_cast<Notified*>(data);
    for (size_t i = 0; i < count; ++i) {
        if (std::strcmp(actions[i].filename, "card.inf") == 0) {
            n->at = Clock::now();
            n->seen = true;
            return 1; // the request is there: the wait ends
        }
    }
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const char* root = std::getenv("QUENDRIX_SMB_ROOT");
    if (!root) {
        std::fprintf(stderr, "bench_notify: run it through bench/cards/run_notify.sh\n");
        return 2;
    }
    const std::string localFolder = std::string(root) + "/PC1" + folderTail;
    std::filesystem::create_directories(localFolder);
    std::filesystem::remove(localFolder + "/card.inf");
    const std::string home = makeHome();
    SMBCCTX* ctx = smbc_new_context();
    smbc_setDebug(ctx, 0);
    smbc_setFunctionAuthDataWithContext(ctx, authenticate);
    smbc_setOptionUseKerberos(ctx, false);
    if (!smbc_init_context(ctx)) {
        std::fprintf(stderr, "bench_notify: no SMB context\n");
        return 1;
    }
    smbc_setTimeout(ctx, 2000);
    const std::string url = "smb://PC1" + folderTail;
    const std::string fileUrl = url + "/card.inf";
    auto open = smbc_getFunctionOpen(ctx);
    auto read = smbc_getFunctionRead(ctx);
    auto close = smbc_getFunctionClose(ctx);

    // The read each idle station gets once a second: no request there.
    std::vector<double> readUs;
    char buf[512];
    for (int k = 0; k < 5; ++k) { // the connection made, warm
        if (SMBCFILE* f = open(ctx, fileUrl.c_str(), O_RDONLY, 0))
            close(ctx, f);
    }
    const double readCpu0 = cpuUs();
    for (int k = 0; k < rounds; ++k) {
        const auto t = Clock::now();
        if (SMBCFILE* f = open(ctx, fileUrl.c_str(), O_RDONLY, 0)) {
            read(ctx, f, buf, sizeof buf);
            close(ctx, f);
        }
        readUs.push_back(usSince(t));
    }
    const double readCpu = (cpuUs() - readCpu0) / rounds;

    // Notification: the folder opened once, one wait per request; the
    // station writes after a pause, while the wait is on.
    SMBCFILE* dir = smbc_getFunctionOpendir(ctx)(ctx, url.c_str());
    if (!dir) {
        std::fprintf(stderr, "bench_notify: %s: %s\n", url.c_str(), std::strerror(errno));
        return 1;
    }
    auto notify = smbc_getFunctionNotify(ctx);
    std::vector<double> latencyUs;
    std::vector<double> cpuPerWait;
    int failed = 0;
    for (int k = 0; k < rounds; ++k) {
        std::filesystem::remove(localFolder + "/card.inf");
        Notified n;
        std::atomic<Clock::time_point::rep> writtenAt{0};
        std::thread station([&, k] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            writtenAt = Clock::now().time_since_epoch().count();
            writeRequest(localFolder, k);
        });
        const double cpu0 = cpuUs();
        const int rc =
            notify(ctx, dir, 0, SMBC_NOTIFY_CHANGE_FILE_NAME | SMBC_NOTIFY_CHANGE_LAST_WRITE, 0,
                   onChange, &n);
        cpuPerWait.push_back(cpuUs() - cpu0);
        station.join();
        if (rc != 0 || !n.seen) {
            ++failed;
            continue;
        }
        const Clock::time_point written{Clock::duration(writtenAt.load())};
        latencyUs.push_back(std::chrono::duration<double, std::micro>(n.at - written).count());
    }
    smbc_getFunctionClosedir(ctx)(ctx, dir);
    smbc_free_context(ctx, 1);
    std::filesystem::remove_all(home);

    std::printf("read of card.inf, no request (%d rounds): median %.0f us, p95 %.0f us, "
                "CPU %.0f us a round\n",
                rounds, percentile(readUs, 0.5), percentile(readUs, 0.95), readCpu);
    if (latencyUs.empty()) {
        std::printf("notification: no change reported (%d failed)\n", failed);
        return 1;
    }
    std::printf("notification (%zu rounds, %d failed): write -> callback median %.0f us, "
                "p95 %.0f us; CPU per wait (setup, 20 ms idle, answer) median %.0f us\n",
                latencyUs.size(), failed, percentile(latencyUs, 0.5), percentile(latencyUs, 0.95),
                percentile(cpuPerWait, 0.5));
    return 0;
}
