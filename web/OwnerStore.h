#pragma once

#include <QByteArray>
#include <QString>

namespace quendrix::web {

// The owners who may log in to the web page: a file of lines
// "NAME<TAB>HASH", HASH an Argon2id string of libsodium's crypto_pwhash_str
// (salt and cost inside it). The file belongs to the service's account and
// only it may read it; the passwords themselves are never stored.
class OwnerStore {
public:
    explicit OwnerStore(QString path);

    // Whether a name may be an owner's: 1 to 64 letters, digits or . _ - @.
    static bool isValidName(const QString& name);
    // Whether a password is acceptable: 8 to 1024 bytes of UTF-8.
    static bool isValidPassword(const QByteArray& password);

    // Adds the owner, or gives a new password to one already there. The file
    // is replaced whole (never left half written), readable by its owner
    // only; made by root, it is given to the owner of its folder (the
    // service's state folder). An error text, empty on success.
    QString setOwner(const QString& name, const QByteArray& password) const;

    // Whether name's password is this one, checked with the cost its hash
    // was made with; a right password whose hash has another cost than
    // today's (Argon2id, 19 MiB, two passes) gets a new hash in the file.
    // An unknown name costs the same hashing as a known one, so the time of
    // an answer does not tell which names exist. One hashing at a time in
    // the process. *error holds why the file could not be read (never a
    // password or a hash).
    bool verify(const QString& name, const QByteArray& password, QString* error) const;

    QString path() const { return m_path; }

private:
    QString m_path;
};

} // namespace quendrix::web
