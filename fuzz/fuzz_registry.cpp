// The station registry as the board reads it: any bytes become twelve slot
// names, and a name is put in a path only when the path stays the station's
// own: under the net root for the local share, the URL's host for SMB.

#include "FuzzSupport.h"
#include "LineBuffer.h"
#include "Paths.h"
#include "RegistrySlots.h"
#include "Share.h"
#include "SmbShare.h"

#include <QDir>

using namespace quendrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const LineBuffer registry(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QStringList names = registrySlots(registry, defaultSlotCount);
    FUZZ_CHECK(names.size() == defaultSlotCount);

    static const QString root = QStringLiteral("/net");
    static const LocalShare local(root);
    for (int i = 0; i < defaultSlotCount; ++i) {
        const QString& name = names.at(i);
        FUZZ_CHECK(name == registry.line(i));
        if (!isPathSafeName(name))
            continue;
        // A safe name is one path component that climbs nowhere.
        FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
        for (const QString& tail : {win::commandFileTail, win::markerFileTail}) {
            const QString unc = stationPath(name, tail);
            const QString path = local.localPath(unc);
            QString wantTail = tail;
            wantTail.replace(QLatin1Char('\\'), QLatin1Char('/'));
            FUZZ_CHECK(path == root + QLatin1Char('/') + name + wantTail);
            FUZZ_CHECK(QDir::cleanPath(path) == path);

            // SMB: refused, or the name is exactly the host and the tail the path.
            const QString url = SmbShare::toUrl(unc);
            if (url.isEmpty())
                continue;
            const QString hostAndPath = url.mid(int(sizeof("smb://")) - 1);
            FUZZ_CHECK(url.startsWith(QLatin1String("smb://")));
            FUZZ_CHECK(hostAndPath.section(QLatin1Char('/'), 0, 0) ==
                       QString::fromUtf8(name.toUtf8()));
            FUZZ_CHECK(hostAndPath.section(QLatin1Char('/'), 1) ==
                       QStringLiteral("C/Program%20Files/Vorlandix/QuendrixNet/command/") +
                           tail.section(QLatin1Char('\\'), -1));
        }
    }
    return 0;
}
