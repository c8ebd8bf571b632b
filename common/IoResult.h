#pragma once

#include <QByteArray>
#include <QString>

namespace quendrix {

// Outcome of one file access: the bytes read (for loads) or the platform's
// error text, already in the form the operator sees.
struct IoResult {
    enum class Status { Ok, Failed, TimedOut, Superseded };

    Status status = Status::Ok;
    QByteArray data;
    QString error;

    bool ok() const { return status == Status::Ok; }

    static IoResult success(QByteArray bytes = {}) { return {Status::Ok, std::move(bytes), {}}; }
    static IoResult failure(QString text) { return {Status::Failed, {}, std::move(text)}; }
};

// The two file error texts of the line files, with the Windows form of the path.
QString fileOpenError(const QString& windowsPath, const QString& reason);
QString fileCreateError(const QString& windowsPath, const QString& reason);

} // namespace quendrix
