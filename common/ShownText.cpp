#include "ShownText.h"

#include <QCoreApplication>
#include <deque>

namespace quendrix {

namespace {
struct Entry {
    const char* context;
    const char* source;
    const char* disambiguation;
    QString text;
};

// A deque: the references handed out stay valid as texts are added.
std::deque<Entry>& entries()
{
    static std::deque<Entry> all;
    return all;
}
} // namespace

const QString& shownText(const char* context, const char* source, const char* disambiguation)
{
    entries().push_back({context, source, disambiguation, QString::fromUtf8(source)});
    return entries().back().text;
}

void translateShownTexts()
{
    for (Entry& e : entries())
        e.text = QCoreApplication::translate(e.context, e.source, e.disambiguation);
}

} // namespace quendrix
