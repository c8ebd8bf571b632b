// quendrix-smb-try: one SMB call as one client, for the tests of who may do
// what on the shares. Plain libsmbclient, none of the programs' own code, so
// a refusal seen here is the share's and not ours.
//
//   quendrix-smb-try [--credentials FILE | --user NAME] OP URL [ARG]
//     read URL           prints the file
//     list URL           prints the names in the folder, one a line
//     write URL TEXT     rewrites an existing file in place (no create)
//     create URL TEXT    makes a new file (fails if it exists)
//     mkdir URL | rmdir URL | remove URL
//     rename URL NEWURL
//
// Without --credentials it asks for a guest session; --user NAME logs on as
// NAME with a password nobody set. Exit 0 done, 1 refused (the errno on
// stderr), 2 bad use.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <libsmbclient.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_user, g_password;

void copyOut(char* dst, int len, const std::string& src)
{
    if (len <= 0)
        return;
    const std::size_t n = std::min(src.size(), std::size_t(len - 1));
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

void authenticate(SMBCCTX*, const char*, const char*, char*, int, char* un, int unlen, char* pw,
                  int pwlen)
{
    copyOut(un, unlen, g_user);
    copyOut(pw, pwlen, g_password);
}

bool loadCredentials(const char* path)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        if (key == "username" || key == "user")
            g_user = line.substr(eq + 1);
        else if (key == "password")
            g_password = line.substr(eq + 1);
    }
    return !g_user.empty();
}

// Client settings of its own: names from the hosts file, SMB2 or newer.
bool privateHome()
{
    char dir[] = "/tmp/quendrix-smb-try-XXXXXX";
    if (!::mkdtemp(dir))
        return false;
    const std::string home = dir;
    ::mkdir((home + "/.smb").c_str(), 0700);
    std::ofstream conf(home + "/.smb/smb.conf");
    conf << "[global]\n  client min protocol = SMB2_02\n  name resolve order = host\n"
            "  disable netbios = yes\n  log level = 0\n  cache directory = "
         << home << "\n  lock directory = " << home << "\n  state directory = " << home
         << "\n  private dir = " << home << "\n";
    ::setenv("HOME", home.c_str(), 1);
    return bool(conf);
}

int fail(const char* what)
{
    const int err = errno;
    std::fprintf(stderr, "%s: %s (errno %d)\n", what, std::strerror(err), err);
    return 1;
}

int writeText(SMBCCTX* ctx, const char* url, const std::string& text, int flags)
{
    SMBCFILE* f = smbc_getFunctionOpen(ctx)(ctx, url, flags, 0644);
    if (!f)
        return fail("open");
    if (smbc_getFunctionWrite(ctx)(ctx, f, text.data(), text.size()) != ssize_t(text.size()) ||
        smbc_getFunctionFtruncate(ctx)(ctx, f, off_t(text.size())) != 0) {
        const int r = fail("write");
        smbc_getFunctionClose(ctx)(ctx, f);
        return r;
    }
    return smbc_getFunctionClose(ctx)(ctx, f) == 0 ? 0 : fail("close");
}

int run(SMBCCTX* ctx, const std::string& op, const char* url, const char* arg)
{
    if (op == "read") {
        SMBCFILE* f = smbc_getFunctionOpen(ctx)(ctx, url, O_RDONLY, 0);
        if (!f)
            return fail("open");
        char buf[4096];
        for (;;) {
            const ssize_t n = smbc_getFunctionRead(ctx)(ctx, f, buf, sizeof buf);
            if (n < 0)
                return fail("read");
            if (n == 0)
                break;
            std::fwrite(buf, 1, std::size_t(n), stdout);
        }
        smbc_getFunctionClose(ctx)(ctx, f);
        return 0;
    }
    if (op == "list") {
        SMBCFILE* d = smbc_getFunctionOpendir(ctx)(ctx, url);
        if (!d)
            return fail("opendir");
        errno = 0;
        while (smbc_dirent* e = smbc_getFunctionReaddir(ctx)(ctx, d)) {
            if (std::strcmp(e->name, ".") != 0 && std::strcmp(e->name, "..") != 0)
                std::printf("%s\n", e->name);
        }
        const int r = errno != 0 ? fail("readdir") : 0;
        smbc_getFunctionClosedir(ctx)(ctx, d);
        return r;
    }
    if (op == "write" && arg)
        return writeText(ctx, url, arg, O_WRONLY);
    if (op == "create" && arg)
        return writeText(ctx, url, arg, O_WRONLY | O_CREAT | O_EXCL);
    if (op == "mkdir")
        return smbc_getFunctionMkdir(ctx)(ctx, url, 0755) == 0 ? 0 : fail("mkdir");
    if (op == "rmdir")
        return smbc_getFunctionRmdir(ctx)(ctx, url) == 0 ? 0 : fail("rmdir");
    if (op == "remove")
        return smbc_getFunctionUnlink(ctx)(ctx, url) == 0 ? 0 : fail("unlink");
    if (op == "rename" && arg)
        return smbc_getFunctionRename(ctx)(ctx, url, ctx, arg) == 0 ? 0 : fail("rename");
    std::fprintf(stderr, "quendrix-smb-try: bad operation %s\n", op.c_str());
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--credentials") == 0) {
        if (!loadCredentials(argv[i + 1])) {
            std::fprintf(stderr, "quendrix-smb-try: no username in %s\n", argv[i + 1]);
            return 2;
        }
        i += 2;
    } else if (i + 1 < argc && std::strcmp(argv[i], "--user") == 0) {
        g_user = argv[i + 1];
        g_password = "not the password";
        i += 2;
    }
    if (argc - i < 2) {
        std::fprintf(stderr, "usage: quendrix-smb-try [--credentials FILE | --user NAME] OP URL "
                             "[ARG]\n");
        return 2;
    }
    if (!privateHome())
        return fail("home");
    SMBCCTX* ctx = smbc_new_context();
    if (!ctx)
        return fail("context");
    smbc_setDebug(ctx, 0);
    smbc_setFunctionAuthDataWithContext(ctx, authenticate);
    // A named user must never slip in as a guest.
    smbc_setOptionNoAutoAnonymousLogin(ctx, !g_user.empty());
    smbc_setOptionUseKerberos(ctx, false);
    if (!smbc_init_context(ctx))
        return fail("init");
    smbc_setTimeout(ctx, 5000);
    const int r = run(ctx, argv[i], argv[i + 1], i + 2 < argc ? argv[i + 2] : nullptr);
    smbc_free_context(ctx, 1);
    // The private home goes with us.
    std::error_code ignored;
    std::filesystem::remove_all(std::getenv("HOME"), ignored);
    return r;
}
