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
 * refusal's language; else the locale, else Arabic). */
#define PAM_SM_ACCOUNT
#include "pam_quendrix_texts.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <security/pam_ext.h>
#include <security/pam_modules.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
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

struct options {
    const char* socket;
    const char* user;
    const char* config;
    const char* language;
    int timeoutMs;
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
        else if ((v = optionValue(argv[i], "timeout_ms"))) {
            char* end = NULL;
            errno = 0;
            const long ms = strtol(v, &end, 10);
            if (errno || end == v || *end || ms < 1 || ms > MAX_TIMEOUT_MS) {
                pam_syslog(pamh, LOG_ERR, "bad option %s", argv[i]);
                return -1;
            }
            o->timeoutMs = (int)ms;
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

static const char* textIn(const char* language)
{
    char code[16];
    languageOfLocale(language, code, sizeof code);
    for (size_t i = 0; i < sizeof lockedTexts / sizeof lockedTexts[0]; ++i)
        if (!strcmp(lockedTexts[i].language, code))
            return lockedTexts[i].text;
    return NULL;
}

/* The programs' rule: the option, else the first of LANGUAGE (its first
 * language we have), LC_ALL, LC_MESSAGES and LANG that is set, from the
 * login's environment or the process's; else the fallback. */
static const char* lockedText(pam_handle_t* pamh, const char* option)
{
    const char* text;
    if (option)
        return (text = textIn(option)) ? text : lockedTexts[0].text;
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
                if ((text = textIn(l)))
                    return text;
            continue;
        }
        return (text = textIn(value)) ? text : lockedTexts[0].text;
    }
    return lockedTexts[0].text;
}

static long long nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

/* Asks the service; fills answer with its one line. 0, or -1 with why set. */
static int ask(const struct options* o, const char* question, char* answer, size_t size,
               const char** why)
{
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (strlen(o->socket) >= sizeof addr.sun_path) {
        *why = "socket path too long";
        return -1;
    }
    strcpy(addr.sun_path, o->socket);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *why = "no socket";
        return -1;
    }
    int result = -1;
    const long long deadline = nowMs() + o->timeoutMs;
    size_t got = 0;
    /* A Unix socket connects at once or not at all (a full backlog). */
    if (connect(fd, (const struct sockaddr*)&addr, sizeof addr) != 0) {
        *why = "the service does not answer (cannot connect)";
        goto done;
    }
    const size_t length = strlen(question);
    if (send(fd, question, length, MSG_NOSIGNAL) != (ssize_t)length) {
        *why = "the service does not answer (cannot send)";
        goto done;
    }
    for (;;) {
        const long long left = deadline - nowMs();
        if (left <= 0) {
            *why = "the service does not answer in time";
            goto done;
        }
        struct pollfd p = {fd, POLLIN, 0};
        const int ready = poll(&p, 1, (int)left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue; /* the deadline decides */
        const ssize_t n = recv(fd, answer + got, size - 1 - got, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            *why = "the service closed without an answer";
            goto done;
        }
        got += (size_t)n;
        answer[got] = '\0';
        char* end = strchr(answer, '\n');
        if (end) {
            *end = '\0';
            result = 0;
            goto done;
        }
        if (got == size - 1) {
            *why = "the service's answer is too long";
            goto done;
        }
    }
done:
    close(fd);
    return result;
}

static int refuse(pam_handle_t* pamh, int flags, const struct options* o, const char* user,
                  const char* why)
{
    pam_syslog(pamh, LOG_NOTICE, "login of %s refused: %s", user, why);
    if (!(flags & PAM_SILENT))
        pam_error(pamh, "%s", lockedText(pamh, o->language));
    return PAM_PERM_DENIED;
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
