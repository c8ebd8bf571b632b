#include "Settings.h"
#include "Share.h"

namespace quendrix {

namespace {
// Stands in when no network backend is configured: every access fails with a
// reason the operator can act on.
class NoNetworkShare : public Share {
public:
    IoResult read(const QString& uncPath) override
    {
        return IoResult::failure(fileOpenError(uncPath, reason()));
    }
    IoResult write(const QString& uncPath, const QByteArray&) override
    {
        return IoResult::failure(fileCreateError(uncPath, reason()));
    }

private:
    static QString reason() { return QStringLiteral("No network backend: set QUENDRIX_NET_ROOT"); }
};
} // namespace

std::shared_ptr<Share> makeShare(const Settings& settings)
{
    if (!settings.netRoot.isEmpty())
        return std::make_shared<LocalShare>(settings.netRoot);
    return std::make_shared<NoNetworkShare>();
}

} // namespace quendrix
