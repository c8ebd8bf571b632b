#pragma once

#include <QString>

namespace quendrix::web {

// Text made safe to stand in HTML, as element content or inside a quoted
// attribute: & < > " ' become entities. Every text that comes from head
// office or from a request goes through it before it reaches a page.
QString html(const QString& text);

// A value as it stands in a link's query: percent-encoded UTF-8.
QString queryValue(const QString& value);

} // namespace quendrix::web
