#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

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

    // Loads path. A refusal's reason is a sentence the administrator can act
    // on; it never holds the password.
    static Result<SmbCredentials> load(const QString& path);
};

} // namespace quendrix
