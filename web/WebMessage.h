#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

namespace quendrix::web {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// A request as the service reads it, apart from HTTP's wiring.
struct WebRequest {
    QByteArray method; // "GET", "POST", ...
    QString path;
    QUrlQuery query;
    Headers headers;
    QByteArray body;
    QString address; // the peer's

    QByteArray header(const QByteArray& name) const;
    QString cookie(const QByteArray& name) const;
};

struct WebResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    Headers headers;
};

WebResponse htmlResponse(int status, const QString& text);

} // namespace quendrix::web
