#pragma once

#include <QByteArray>

namespace quendrix::station::channel {

// The lines the service and the session program exchange over the service's
// Unix socket, each ended by "\n".
//
// The session program says what it shows, at least every heartbeatMs; the
// service reads it and lets it go: nothing a session program says decides
// anything.
inline const QByteArray showsLock = QByteArrayLiteral("locked");
inline const QByteArray showsTime = QByteArrayLiteral("open");
inline constexpr int heartbeatMs = 500;
//
// The service says the station's state at connection and at each change:
// "locked", "open SECONDS" ("open -" while unknown), "failed TEXT" (UTF-8,
// shown to the customer), "close" (the server's close order).
inline const QByteArray locked = QByteArrayLiteral("locked");
inline const QByteArray open = QByteArrayLiteral("open");
inline const QByteArray failed = QByteArrayLiteral("failed");
inline const QByteArray close = QByteArrayLiteral("close");
inline const QByteArray unknownTime = QByteArrayLiteral("-");

// A line longer than this is a peer that is not ours: its connection goes.
inline constexpr int maxLine = 1024;

// Where the installed service listens (its runtime folder, made by systemd).
inline constexpr const char* defaultSocket = "/run/quendrix-station/session.sock";
// Where it answers the PAM module (pam_quendrix's default socket= too).
inline constexpr const char* defaultLoginSocket = "/run/quendrix-station/login.sock";

} // namespace quendrix::station::channel
