#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quendrix {

// Who the SMB backend logs on as: a guest unless a credentials file names a
// user. The file has the lines of a CIFS credentials file (username=,
// password=, domain=) and must be readable by its owner only. The password is
// handed to the worker process over its pipe and never shown anywhere.
struct SmbCredentials {
    QByteArray user;
    QByteArray password;
    QByteArray domain;

    bool isGuest() const { return user.isEmpty(); }

    // Loads path. On refusal returns nothing and sets error to a sentence the
    // administrator can act on; the error never holds the password.
    static std::optional<SmbCredentials> load(const QString& path, QString* error);
};

} // namespace quendrix
