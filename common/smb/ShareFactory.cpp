#include "Settings.h"
#include "Share.h"
#include "SmbShare.h"

#include <QDebug>

namespace quendrix {

namespace {
// Stands in when the network backend cannot be used: every access fails with
// a reason the operator or administrator can act on.
class RefusingShare : public Share {
public:
    explicit RefusingShare(QString reason)
        : m_reason(std::move(reason))
    {
    }
    IoResult read(const QString& uncPath) override
    {
        return IoResult::failure(fileOpenError(uncPath, m_reason));
    }
    IoResult write(const QString& uncPath, const QByteArray&) override
    {
        return IoResult::failure(fileCreateError(uncPath, m_reason));
    }
    IoResult createExclusive(const QString& uncPath, const QByteArray&, bool* taken) override
    {
        if (taken)
            *taken = false;
        return IoResult::failure(fileCreateError(uncPath, m_reason));
    }
    IoResult remove(const QString& uncPath) override
    {
        return IoResult::failure(fileCreateError(uncPath, m_reason));
    }

private:
    QString m_reason;
};
} // namespace

std::shared_ptr<Share> makeShare(const Settings& settings, int prestartWorkers)
{
    if (!settings.netRoot.isEmpty())
        return std::make_shared<LocalShare>(settings.netRoot);
    SmbShare::Options options;
    options.timeoutMs = settings.stationTimeoutMs;
    if (!settings.smbCredentials.isEmpty()) {
        Result<SmbCredentials> credentials = SmbCredentials::load(settings.smbCredentials);
        if (!credentials) {
            // Said once where the administrator looks, and again with every
            // failed access so the reason is never lost.
            qWarning().noquote() << credentials.error();
            return std::make_shared<RefusingShare>(credentials.error());
        }
        options.credentials = std::move(credentials).value();
    }
    auto smb = std::make_shared<SmbShare>(std::move(options));
    if (prestartWorkers > 0)
        smb->prestart(prestartWorkers);
    return smb;
}

} // namespace quendrix
