#include "QtOptions.h"

namespace quendrix {

namespace {
// As Qt 6 reads them: "-name" or "--name", and "-name=value" for those with a
// value. The X11 ones (display, geometry, title, icon, name) only on xcb.
const QStringList withValue = QStringLiteral("platform platformpluginpath platformtheme plugin "
                                             "qwindowgeometry qwindowtitle qwindowicon session "
                                             "style stylesheet display geometry title icon name")
                                  .split(u' ');
const QStringList flags = QStringLiteral("reverse testability widgetcount qdevel").split(u' ');
} // namespace

QStringList withoutQtOptions(const QStringList& args)
{
    QStringList out = args.mid(0, 1);
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--")) {
            out += args.mid(i);
            break;
        }
        const QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        const QString key = name.section(u'=', 0, 0);
        if (!arg.startsWith(u'-') || key.isEmpty())
            out << arg;
        else if (flags.contains(name))
            continue;
        else if (withValue.contains(key))
            i += key == name ? 1 : 0; // its value is the next argument
        else
            out << arg;
    }
    return out;
}

} // namespace quendrix
