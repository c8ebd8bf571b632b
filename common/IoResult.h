#pragma once

#include <QByteArray>
#include <QString>

namespace quendrix {

// Outcome of one file access or station request: the bytes read (for loads)
// or the platform's error text, already in the form the operator sees.
struct IoResult {
    enum class Status {
        Ok,         // done
        Failed,     // certainly not applied: refused, or never started
        Unknown,    // it was running when its time was up: it may have been applied
        Superseded, // a newer request of the same kind took its place before it started
        TimedOut = Unknown,
    };

    Status status = Status::Ok;
    QByteArray data;
    QString error;
    // The other computer refused the account in use (a wrong account or
    // password, or one its share does not let do this): not a fault of the
    // network. The error then names the computer and the account.
    bool denied = false;

    bool ok() const { return status == Status::Ok; }
    bool unknown() const { return status == Status::Unknown; }

    static IoResult success(QByteArray bytes = {}) { return {Status::Ok, std::move(bytes), {}}; }
    static IoResult failure(QString text) { return {Status::Failed, {}, std::move(text)}; }
    static IoResult unknownOutcome(QString text) { return {Status::Unknown, {}, std::move(text)}; }
};

// The two file error texts of the line files, with the Windows form of the path.
QString fileOpenError(const QString& windowsPath, const QString& reason);
QString fileCreateError(const QString& windowsPath, const QString& reason);

// What a station that did not answer within its time is said to have done.
QString noAnswerText();

} // namespace quendrix
