/* pam_quendrix: the customers' account logs in only while the station is open.
 *
 * In the account phase of that account's login (any service: the display
 * manager, a console login, su, cron), the module asks the station service
 * over its Unix socket whether the station is open. Anything but a plain
 * "open" within the bound refuses the login: the station locked, the service
 * down, hung or answering nonsense. Every other account is left alone.
 *
 * Options: socket=PATH (the service's login socket), user=NAME (the
 * customers' account; else KIOSK_USER= of config=FILE, else "kiosk"),
 * timeout_ms=N (how long to wait for the answer), language=CODE (the
 * refusal's language; else the locale, else Arabic), card_timeout_ms=N (how
 * long the auth phase waits for the counter's answer to a card).
 *
 * In the auth phase of that account at the station itself (not a login from
 * another computer), the station open lets it through without a question;
 * every other account, and that one from elsewhere, is left to the password
 * modules (PAM_IGNORE). Otherwise, when the counter is in card working, the
 * customer is asked for a card number (the PAM conversation), which the
 * service hands to the counter: the answer opens the station or is shown as
 * the refusal. In timed working, or without an answer, the refusal is the
 * account phase's: see the cashier.
 *
 * In the session phase, for that account only, the home is made fresh: a
 * tmpfs of home_size= (mode 0700, the account's) is mounted on it, filled
 * from the skeleton skel=DIR (/etc/quendrix/station-skel; empty without
 * one), and taken away at the session's close. Nothing a customer leaves is
 * seen by the next. A home that cannot be made fresh refuses the session.
 * home=DIR stands for the account's home (tests). */
#define PAM_SM_ACCOUNT
#define PAM_SM_AUTH
#define PAM_SM_SESSION
#include "pam_quendrix_texts.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <pwd.h>
#include <security/pam_ext.h>
#include <security/pam_modules.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/vfs.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#define DEFAULT_SOCKET "/run/quendrix-station/login.sock"
#define DEFAULT_CONFIG "/etc/default/quendrix-stationd"
#define DEFAULT_USER "kiosk"
#define DEFAULT_TIMEOUT_MS 3000
#define MAX_TIMEOUT_MS 60000
/* An account name or a line of the service's answer: short, or not ours. */
#define MAX_NAME 256
#define MAX_ANSWER 64
#define DEFAULT_SKEL "/etc/quendrix/station-skel"
#define DEFAULT_HOME_SIZE "1g"
/* Deeper skeletons are refused rather than followed without end. */
#define MAX_SKEL_DEPTH 32
#define DEFAULT_CARD_TIMEOUT_MS 20000
/* Longer than any card number; the counter refuses what is not one. */
#define MAX_CARD 64

struct options {
    const char* socket;
    const char* user;
    const char* config;
    const char* language;
    int timeoutMs;
    const char* home;
    const char* skel;
    const char* homeSize;
    int cardTimeoutMs;
};

static const char* optionValue(const char* arg, const char* name)
{
    const size_t n = strlen(name);
    return strncmp(arg, name, n) == 0 && arg[n] == '=' ? arg + n + 1 : NULL;
}

static int parseOptions(pam_handle_t* pamh, int argc, const char** argv, struct options* o)
{
    o->socket = DEFAULT_SOCKET;
    o->user = NULL;
    o->config = DEFAULT_CONFIG;
    o->language = NULL;
    o->timeoutMs = DEFAULT_TIMEOUT_MS;
    o->home = NULL;
    o->skel = DEFAULT_SKEL;
    o->homeSize = DEFAULT_HOME_SIZE;
    o->cardTimeoutMs = DEFAULT_CARD_TIMEOUT_MS;
    for (int i = 0; i < argc; ++i) {
        const char* v;
        if ((v = optionValue(argv[i], "socket")))
            o->socket = v;
        else if ((v = optionValue(argv[i], "user")))
            o->user = v;
        else if ((v = optionValue(argv[i], "config")))
            o->config = v;
        else if ((v = optionValue(argv[i], "language")))
            o->language = v;
        else if ((v = optionValue(argv[i], "timeout_ms")) ||
                 (v = optionValue(argv[i], "card_timeout_ms"))) {
            char* end = NULL;
            errno = 0;
            const long ms = strtol(v, &end, 10);
            if (errno || end == v || *end || ms < 1 || ms > MAX_TIMEOUT_MS) {
                pam_syslog(pamh, LOG_ERR, "bad option %s", argv[i]);
                return -1;
            }
            if (argv[i][0] == 'c')
                o->cardTimeoutMs = (int)ms;
            else
                o->timeoutMs = (int)ms;
        } else if ((v = optionValue(argv[i], "home")) && v[0] == '/')
            o->home = v;
        else if ((v = optionValue(argv[i], "skel")) && v[0] == '/')
            o->skel = v;
        else if ((v = optionValue(argv[i], "home_size"))) {
            /* Digits and one unit: nothing else may reach mount's options. */
            const size_t digits = strspn(v, "0123456789");
            if (digits == 0 || digits > 12 ||
                (v[digits] && (strchr("kmg%", v[digits]) == NULL || v[digits + 1] != '\0'))) {
                pam_syslog(pamh, LOG_ERR, "bad option %s", argv[i]);
                return -1;
            }
            o->homeSize = v;
        } else {
            pam_syslog(pamh, LOG_ERR, "unknown option %s", argv[i]);
            return -1;
        }
    }
    return 0;
}

/* KIOSK_USER=NAME from the service's own settings file, as systemd reads it
 * (optionally quoted); the default when the file or the line is missing. */
static void kioskUser(const char* config, char* out, size_t size)
{
    snprintf(out, size, "%s", DEFAULT_USER);
    FILE* f = fopen(config, "re");
    if (!f)
        return;
    char line[MAX_NAME + 32];
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, "KIOSK_USER=", 11) != 0)
            continue;
        char* v = line + 11;
        v[strcspn(v, "\r\n")] = '\0';
        const size_t n = strlen(v);
        if (n >= 2 && (v[0] == '"' || v[0] == '\'') && v[n - 1] == v[0]) {
            v[n - 1] = '\0';
            ++v;
        }
        /* A name that does not fit is no account's (names are far shorter): ignored. */
        const size_t len = strlen(v);
        if (len > 0 && len < size)
            memcpy(out, v, len + 1);
    }
    fclose(f);
}

/* "ar" of "ar_EG.UTF-8@x"; empty for C and POSIX. */
static void languageOfLocale(const char* locale, char* out, size_t size)
{
    size_t n = strcspn(locale, "_-.@:");
    if (n >= size)
        n = size - 1;
    memcpy(out, locale, n);
    out[n] = '\0';
    for (char* p = out; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = (char)(*p - 'A' + 'a');
    if (!strcmp(out, "c") || !strcmp(out, "posix"))
        out[0] = '\0';
}

/* The index of a language we have in the texts' tables, -1 when none. */
static int languageIndex(const char* language)
{
    char code[16];
    languageOfLocale(language, code, sizeof code);
    for (size_t i = 0; i < sizeof lockedTexts / sizeof lockedTexts[0]; ++i)
        if (!strcmp(lockedTexts[i].language, code))
            return (int)i;
    return -1;
}

/* The programs' rule: the option, else the first of LANGUAGE (its first
 * language we have), LC_ALL, LC_MESSAGES and LANG that is set, from the
 * login's environment or the process's; else the fallback (index 0). */
static int chosenLanguage(pam_handle_t* pamh, const char* option)
{
    int found;
    if (option)
        return (found = languageIndex(option)) >= 0 ? found : 0;
    static const char* const variables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (size_t i = 0; i < sizeof variables / sizeof variables[0]; ++i) {
        const char* value = pam_getenv(pamh, variables[i]);
        if (!value || !*value)
            value = getenv(variables[i]);
        if (!value || !*value)
            continue;
        if (i == 0) {
            char list[128];
            snprintf(list, sizeof list, "%s", value);
            char* save = NULL;
            for (char* l = strtok_r(list, ":", &save); l; l = strtok_r(NULL, ":", &save))
                if ((found = languageIndex(l)) >= 0)
                    return found;
            continue;
        }
        return (found = languageIndex(value)) >= 0 ? found : 0;
    }
    return 0;
}

static const char* lockedText(pam_handle_t* pamh, const char* option)
{
    return lockedTexts[chosenLanguage(pamh, option)].text;
}

static long long nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

/* A socket connected to the service with the question sent on it; -1 with
 * why set. */
static int sendQuestion(const char* path, const char* question, const char** why)
{
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (strlen(path) >= sizeof addr.sun_path) {
        *why = "socket path too long";
        return -1;
    }
    strcpy(addr.sun_path, path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *why = "no socket";
        return -1;
    }
    /* A Unix socket connects at once or not at all (a full backlog). */
    if (connect(fd, (const struct sockaddr*)&addr, sizeof addr) != 0) {
        *why = "the service does not answer (cannot connect)";
        close(fd);
        return -1;
    }
    const size_t length = strlen(question);
    if (send(fd, question, length, MSG_NOSIGNAL) != (ssize_t)length) {
        *why = "the service does not answer (cannot send)";
        close(fd);
        return -1;
    }
    return fd;
}

/* One line from fd by the deadline, its end of line taken off. 0, or -1 with
 * why set. */
static int readAnswer(int fd, long long deadline, char* answer, size_t size, const char** why)
{
    size_t got = 0;
    for (;;) {
        const long long left = deadline - nowMs();
        if (left <= 0) {
            *why = "the service does not answer in time";
            return -1;
        }
        struct pollfd p = {fd, POLLIN, 0};
        const int ready = poll(&p, 1, (int)left);
        if (ready <= 0)
            continue; /* interrupted or not yet: the deadline decides */
        const ssize_t n = recv(fd, answer + got, size - 1 - got, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            *why = "the service closed without an answer";
            return -1;
        }
        got += (size_t)n;
        answer[got] = '\0';
        char* end = strchr(answer, '\n');
        if (end) {
            *end = '\0';
            return 0;
        }
        if (got == size - 1) {
            *why = "the service's answer is too long";
            return -1;
        }
    }
}

/* Asks the service; fills answer with its one line. 0, or -1 with why set. */
static int askWithin(const struct options* o, int timeoutMs, const char* question, char* answer,
                     size_t size, const char** why)
{
    const long long deadline = nowMs() + timeoutMs;
    const int fd = sendQuestion(o->socket, question, why);
    if (fd < 0)
        return -1;
    const int result = readAnswer(fd, deadline, answer, size, why);
    close(fd);
    return result;
}

static int ask(const struct options* o, const char* question, char* answer, size_t size,
               const char** why)
{
    return askWithin(o, o->timeoutMs, question, answer, size, why);
}

static int refuse(pam_handle_t* pamh, int flags, const struct options* o, const char* user,
                  const char* why)
{
    pam_syslog(pamh, LOG_NOTICE, "login of %s refused: %s", user, why);
    if (!(flags & PAM_SILENT))
        pam_error(pamh, "%s", lockedText(pamh, o->language));
    return PAM_PERM_DENIED;
}

/* The customers' account's name as the account phase finds it; 1 when user
 * is that account. */
static int isKiosk(const struct options* o, const char* user)
{
    char kiosk[MAX_NAME];
    if (o->user)
        snprintf(kiosk, sizeof kiosk, "%s", o->user);
    else
        kioskUser(o->config, kiosk, sizeof kiosk);
    return strcmp(user, kiosk) == 0;
}

/* What the customer typed: a line of text, not too long, or refused here. */
static int plainLine(const char* text)
{
    const size_t n = strlen(text);
    if (n == 0 || n > MAX_CARD)
        return 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
        if (*p < 0x20 || *p == 0x7f)
            return 0;
    return 1;
}

/* A refusal of the counter (or no answer) as the customer reads it. */
static void cardRefusal(const char* answer, int language, char* out, size_t size)
{
    int seconds = 0;
    if (!strcmp(answer, "unknown"))
        snprintf(out, size, "%s", cardTexts[language].unknown);
    else if (!strcmp(answer, "used-up"))
        snprintf(out, size, "%s", cardTexts[language].usedUp);
    else if (!strcmp(answer, "in-use"))
        snprintf(out, size, "%s", cardTexts[language].inUse);
    else if (sscanf(answer, "wait %d", &seconds) == 1 && seconds > 0)
        snprintf(out, size, cardTexts[language].wait, seconds);
    else if (!strcmp(answer, "busy"))
        snprintf(out, size, "%s", cardTexts[language].busy);
    else
        snprintf(out, size, "%s", cardTexts[language].noAnswer);
}

/* A login from another computer (sshd and the like name it): the station's
 * door is its own screen, so such a login is left to the password modules,
 * and the customers' account has no password. */
static int isRemote(pam_handle_t* pamh)
{
    const void* host = NULL;
    return pam_get_item(pamh, PAM_RHOST, &host) == PAM_SUCCESS && host &&
           *(const char*)host != '\0';
}

__attribute__((visibility("default"))) PAM_EXTERN int
pam_sm_authenticate(pam_handle_t* pamh, int flags, int argc, const char** argv)
{
    struct options o;
    const char* user = NULL;
    if (pam_get_user(pamh, &user, NULL) != PAM_SUCCESS || !user)
        return PAM_USER_UNKNOWN;
    if (parseOptions(pamh, argc, argv, &o) != 0) {
        refuse(pamh, flags, &o, user, "bad module options");
        return PAM_AUTH_ERR;
    }
    if (!isKiosk(&o, user) || isRemote(pamh))
        return PAM_IGNORE;
    char answer[MAX_ANSWER];
    const char* why = NULL;
    /* Opened at the counter already: nothing to ask. */
    if (ask(&o, "account\n", answer, sizeof answer, &why) == 0 && !strcmp(answer, "open"))
        return PAM_SUCCESS;
    if (ask(&o, "mode\n", answer, sizeof answer, &why) != 0 || strcmp(answer, "card") != 0) {
        refuse(pamh, flags, &o, user, why ? why : "timed working: the cashier opens it");
        return PAM_AUTH_ERR;
    }
    const int language = chosenLanguage(pamh, o.language);
    char* typed = NULL;
    if (pam_prompt(pamh, PAM_PROMPT_ECHO_ON, &typed, "%s", cardTexts[language].prompt) !=
            PAM_SUCCESS ||
        !typed)
        return PAM_CONV_ERR;
    char question[MAX_CARD + 8];
    int result = PAM_AUTH_ERR;
    char refusal[512];
    if (!plainLine(typed)) {
        /* Nothing that could not be one line of text goes any further. */
        pam_syslog(pamh, LOG_NOTICE, "card refused at the station: not a line of text");
        snprintf(refusal, sizeof refusal, "%s", cardTexts[language].unknown);
    } else {
        snprintf(question, sizeof question, "card %s\n", typed);
        int minutes = 0;
        if (askWithin(&o, o.cardTimeoutMs, question, answer, sizeof answer, &why) != 0) {
            pam_syslog(pamh, LOG_NOTICE, "card not answered: %s", why);
            cardRefusal("no-answer", language, refusal, sizeof refusal);
        } else if (sscanf(answer, "opened %d", &minutes) == 1 && minutes > 0) {
            pam_syslog(pamh, LOG_INFO, "card opened the station for %d minutes", minutes);
            result = PAM_SUCCESS;
        } else {
            pam_syslog(pamh, LOG_NOTICE, "card refused: %s", answer);
            cardRefusal(answer, language, refusal, sizeof refusal);
        }
    }
    /* The number typed is not kept. */
    explicit_bzero(typed, strlen(typed));
    free(typed);
    if (result != PAM_SUCCESS && !(flags & PAM_SILENT))
        pam_error(pamh, "%s", refusal);
    return result;
}

__attribute__((visibility("default"))) PAM_EXTERN int pam_sm_setcred(pam_handle_t* pamh, int flags,
                                                                     int argc, const char** argv)
{
    (void)pamh;
    (void)flags;
    (void)argc;
    (void)argv;
    return PAM_SUCCESS;
}

__attribute__((visibility("default"))) PAM_EXTERN int
pam_sm_acct_mgmt(pam_handle_t* pamh, int flags, int argc, const char** argv)
{
    struct options o;
    const char* user = NULL;
    if (pam_get_user(pamh, &user, NULL) != PAM_SUCCESS || !user)
        return PAM_USER_UNKNOWN;
    if (parseOptions(pamh, argc, argv, &o) != 0)
        return refuse(pamh, flags, &o, user, "bad module options");
    char kiosk[MAX_NAME];
    if (o.user)
        snprintf(kiosk, sizeof kiosk, "%s", o.user);
    else
        kioskUser(o.config, kiosk, sizeof kiosk);
    if (strcmp(user, kiosk) != 0)
        return PAM_IGNORE;

    char answer[MAX_ANSWER];
    const char* why = NULL;
    if (ask(&o, "account\n", answer, sizeof answer, &why) != 0)
        return refuse(pamh, flags, &o, user, why);
    if (strcmp(answer, "open") != 0)
        return refuse(pamh, flags, &o, user,
                      strcmp(answer, "locked") == 0 ? "the station is locked"
                                                    : "the service's answer is not understood");
    return PAM_SUCCESS;
}

/* Copies one file's bytes between two open descriptors. */
static int copyBytes(int from, int to)
{
    char buffer[65536];
    for (;;) {
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return (int)n;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(to, buffer + done, (size_t)(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return -1;
            done += w;
        }
    }
}

static int copyTree(int from, int to, uid_t uid, gid_t gid, int depth, const char** why);

/* The folder name of from, made in to and filled. */
static int copyFolder(int from, int to, const char* name, mode_t mode, uid_t uid, gid_t gid,
                      int depth, const char** why)
{
    int result = -1;
    int src = -1;
    int dst = -1;
    if (mkdirat(to, name, 0700) != 0 ||
        (src = openat(from, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0 ||
        (dst = openat(to, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0) {
        *why = "cannot copy a folder of the skeleton";
    } else if ((result = copyTree(src, dst, uid, gid, depth + 1, why)) == 0 &&
               (fchown(dst, uid, gid) != 0 || fchmod(dst, mode & 0777) != 0)) {
        *why = "cannot give a folder to the account";
        result = -1;
    }
    if (src >= 0)
        close(src);
    if (dst >= 0)
        close(dst);
    return result;
}

/* The file name of from, made new in to (O_EXCL, never through a link). */
static int copyFile(int from, int to, const char* name, mode_t mode, uid_t uid, gid_t gid,
                    const char** why)
{
    const int src = openat(from, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const int dst = openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    int result = 0;
    if (src < 0 || dst < 0 || copyBytes(src, dst) != 0 || fchown(dst, uid, gid) != 0 ||
        fchmod(dst, mode & 0777) != 0) {
        *why = "cannot copy a file of the skeleton";
        result = -1;
    }
    if (src >= 0)
        close(src);
    if (dst >= 0)
        close(dst);
    return result;
}

/* The link name of from, copied as a link: never followed. */
static int copyLink(int from, int to, const char* name, uid_t uid, gid_t gid, const char** why)
{
    char target[4096];
    const ssize_t n = readlinkat(from, name, target, sizeof target - 1);
    if (n < 0 || (target[n] = '\0', symlinkat(target, to, name) != 0) ||
        fchownat(to, name, uid, gid, AT_SYMLINK_NOFOLLOW) != 0) {
        *why = "cannot copy a link of the skeleton";
        return -1;
    }
    return 0;
}

/* Copies the folder from into the folder to, each entry owned by uid:gid
 * with its own permission bits (never set-id). Every name is opened
 * relative to its folder without following a link, and made new (O_EXCL):
 * a link in the skeleton is copied as a link, never followed. Sockets,
 * pipes and devices are left out. 0, or -1 with why set. */
static int copyTree(int from, int to, uid_t uid, gid_t gid, int depth, const char** why)
{
    if (depth > MAX_SKEL_DEPTH) {
        *why = "the skeleton is too deep";
        return -1;
    }
    const int listFd = dup(from);
    DIR* dir = listFd < 0 ? NULL : fdopendir(listFd);
    if (!dir) {
        if (listFd >= 0)
            close(listFd);
        *why = "cannot read the skeleton";
        return -1;
    }
    int result = 0;
    struct dirent* e;
    while (result == 0 && (e = readdir(dir)) != NULL) {
        const char* name = e->d_name;
        struct stat st;
        if (!strcmp(name, ".") || !strcmp(name, ".."))
            continue;
        if (fstatat(from, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            *why = "cannot read the skeleton";
            result = -1;
        } else if (S_ISDIR(st.st_mode))
            result = copyFolder(from, to, name, st.st_mode, uid, gid, depth, why);
        else if (S_ISREG(st.st_mode))
            result = copyFile(from, to, name, st.st_mode, uid, gid, why);
        else if (S_ISLNK(st.st_mode))
            result = copyLink(from, to, name, uid, gid, why);
    }
    closedir(dir);
    return result;
}

/* A tmpfs mounted on path (not merely on a folder above it). */
static int isTmpfsMount(const char* path)
{
    char parent[4096];
    struct stat here;
    struct stat above;
    struct statfs fs;
    if (snprintf(parent, sizeof parent, "%s/..", path) >= (int)sizeof parent)
        return 0;
    return stat(path, &here) == 0 && stat(parent, &above) == 0 && here.st_dev != above.st_dev &&
           statfs(path, &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

/* Takes away every tmpfs stacked on the home (one left by a session that
 * never closed, or a second session's); the processes still in it keep it
 * until they end. */
static void takeAwayHome(const char* home)
{
    for (int i = 0; i < 16 && isTmpfsMount(home); ++i)
        if (umount2(home, MNT_DETACH | UMOUNT_NOFOLLOW) != 0)
            break;
}

/* The account's home, fresh from the skeleton. 0, or -1 with why set. */
static int freshHome(const struct options* o, const char* user, const char** why)
{
    struct passwd pw;
    struct passwd* found = NULL;
    char buffer[4096];
    if (getpwnam_r(user, &pw, buffer, sizeof buffer, &found) != 0 || !found) {
        *why = "no such account";
        return -1;
    }
    const char* home = o->home ? o->home : pw.pw_dir;
    struct stat st;
    if (pw.pw_uid == 0 || home[0] != '/' || !strcmp(home, "/")) {
        *why = "the account or its home is not one to make fresh";
        return -1;
    }
    if (lstat(home, &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = "the home is not a folder (a link, or missing)";
        return -1;
    }
    takeAwayHome(home);
    if (isTmpfsMount(home)) {
        *why = "a home left mounted cannot be taken away";
        return -1;
    }
    char data[64];
    snprintf(data, sizeof data, "size=%s,mode=0700,uid=0,gid=0", o->homeSize);
    /* Root's until filled, so nothing of the account's can race the copy. */
    if (mount("quendrix-home", home, "tmpfs", MS_NOSUID | MS_NODEV, data) != 0) {
        *why = "cannot mount a fresh home";
        return -1;
    }
    const int to = open(home, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int result = to < 0 ? -1 : 0;
    if (to < 0)
        *why = "cannot open the fresh home";
    if (result == 0) {
        const int from = open(o->skel, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (from >= 0) {
            result = copyTree(from, to, pw.pw_uid, pw.pw_gid, 0, why);
            close(from);
        } else if (errno != ENOENT) {
            *why = "cannot open the skeleton";
            result = -1;
        }
    }
    if (result == 0 && (fchown(to, pw.pw_uid, pw.pw_gid) != 0 || fchmod(to, 0700) != 0)) {
        *why = "cannot give the home to the account";
        result = -1;
    }
    if (to >= 0)
        close(to);
    if (result != 0)
        takeAwayHome(home);
    return result;
}

__attribute__((visibility("default"))) PAM_EXTERN int
pam_sm_open_session(pam_handle_t* pamh, int flags, int argc, const char** argv)
{
    (void)flags;
    struct options o;
    const char* user = NULL;
    if (pam_get_user(pamh, &user, NULL) != PAM_SUCCESS || !user)
        return PAM_SESSION_ERR;
    if (parseOptions(pamh, argc, argv, &o) != 0) {
        pam_syslog(pamh, LOG_ERR, "session of %s refused: bad module options", user);
        return PAM_SESSION_ERR;
    }
    if (!isKiosk(&o, user))
        return PAM_IGNORE;
    const char* why = NULL;
    if (freshHome(&o, user, &why) != 0) {
        pam_syslog(pamh, LOG_ERR, "session of %s refused: %s: %m", user, why);
        return PAM_SESSION_ERR;
    }
    return PAM_SUCCESS;
}

__attribute__((visibility("default"))) PAM_EXTERN int
pam_sm_close_session(pam_handle_t* pamh, int flags, int argc, const char** argv)
{
    (void)flags;
    struct options o;
    const char* user = NULL;
    if (pam_get_user(pamh, &user, NULL) != PAM_SUCCESS || !user ||
        parseOptions(pamh, argc, argv, &o) != 0)
        return PAM_SESSION_ERR;
    if (!isKiosk(&o, user))
        return PAM_IGNORE;
    struct passwd pw;
    struct passwd* found = NULL;
    char buffer[4096];
    const char* home = o.home;
    if (!home && getpwnam_r(user, &pw, buffer, sizeof buffer, &found) == 0 && found)
        home = pw.pw_dir;
    if (home && home[0] == '/' && strcmp(home, "/"))
        takeAwayHome(home);
    return PAM_SUCCESS;
}
