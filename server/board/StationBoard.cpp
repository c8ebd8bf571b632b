#include "StationBoard.h"

#include "LocalFiles.h"
#include "Messages.h"
#include "ProgramLauncher.h"
#include "Share.h"
#include "StationPool.h"
#include "StationProbe.h"
#include "TForm1.h"
#include "TFormControl.h"

#include <QDebug>
#include <QDir>
#include <QPointer>

namespace quendrix {

StationBoard::StationBoard(TForm1& form, TFormControl& control, StationPool& pool,
                           Messages& messages, ProgramLauncher& launcher, DrivePaths drive,
                           QString workingFolder)
    : m_form(form)
    , m_control(control)
    , m_pool(pool)
    , m_messages(messages)
    , m_launcher(launcher)
    , m_drive(std::move(drive))
    , m_workingFolder(std::move(workingFolder))
    , m_probeSerial(form.slotCount())
{
}

QString StationBoard::workingFolder() const
{
    return m_workingFolder.isEmpty() ? QDir::currentPath() : m_workingFolder;
}

IoResult StationBoard::readRegistry() const
{
    const QString registryPath =
        QDir(workingFolder()).filePath(m_drive.toLocal(win::registryRelative));
    return readLocalFile(registryPath, m_drive.toWindows(registryPath));
}

namespace {
// The names a path may be formed from, in slot order.
QStringList reachableNames(const QStringList& names)
{
    QStringList reachable;
    for (const QString& name : names)
        if (!name.isEmpty() && isPathSafeName(name))
            reachable << name;
    return reachable;
}
} // namespace

void StationBoard::connectListed()
{
    // The show handler reads the registry again and says what is wrong with it.
    const IoResult registry = readRegistry();
    if (!registry.ok())
        return;
    const QStringList reachable =
        reachableNames(registrySlots(LineBuffer(registry.data), m_form.slotCount()));
    m_pool.share().stationsListed(reachable);
    // On each station's own queue, ahead of whatever the board asks of it.
    for (const QString& name : reachable)
        m_pool.queue(name).submit(
            [name](Share& share) {
                share.connectAhead(name);
                return IoResult::success();
            },
            [](const IoResult&) {});
}

void StationBoard::FormShow()
{
    const IoResult tariffs = m_control.loadTariffs();
    if (!tariffs.ok()) {
        reportAfterShowing(tariffs.error);
        return;
    }
    const IoResult registry = readRegistry();
    if (!registry.ok()) {
        reportAfterShowing(registry.error);
        return;
    }
    m_registry.load(registry.data);
    const QStringList names = registrySlots(m_registry, m_form.slotCount());
    // One station helper for each listed station, and none to spare.
    m_pool.share().stationsListed(reachableNames(names));
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).isEmpty())
            continue;
        m_form.showListed(i, names.at(i));
        probe(i);
    }
}

void StationBoard::reportAfterShowing(const QString& text)
{
    // The box waits until the board is on screen, so the operator sees what
    // it speaks of; a box opened inside the show would come up on its own.
    QMetaObject::invokeMethod(
        this, [this, text] { m_messages.error(&m_form, text); }, Qt::QueuedConnection);
}

void StationBoard::slotRefresh(int slot)
{
    const QString line = m_registry.line(slot);
    if (line.isEmpty() || slot >= m_form.slotCount())
        return;
    // No light while the probe is out: a green one would claim an answer not yet given.
    m_form.setLight(slot, Light::None);
    m_form.setCommandsEnabled(slot, true);
    m_form.showListed(slot, line);
    probe(slot);
}

void StationBoard::probe(int slot)
{
    const quint64 serial = ++m_probeSerial[slot];
    const QString name = m_form.stationName(slot);
    // A name that could point a path somewhere else is never put in one.
    if (!isPathSafeName(name)) {
        showOutcome(slot, IoResult::failure(QStringLiteral("Not a computer name")));
        return;
    }
    m_pool.queue(name).submit([name](Share& share) { return probeStation(share, name); },
                              [self = QPointer(this), slot, serial](const IoResult& r) {
                                  if (!self || self->m_probeSerial[slot] != serial)
                                      return;
                                  self->showOutcome(slot, r);
                              });
}

void StationBoard::showOutcome(int slot, const IoResult& outcome)
{
    if (outcome.ok()) {
        m_form.setLight(slot, Light::Green);
    } else {
        // The light is red either way; the log tells a station that refused
        // the account (its share or password to mend) from one that is off.
        m_form.setLight(slot, Light::Red);
        m_form.setCommandsEnabled(slot, false);
        qWarning().noquote() << "QuendrixServer: station" << m_form.stationName(slot)
                             << (outcome.denied ? "refused the account:" : "unreachable:")
                             << outcome.error;
    }
    emit probed(slot, outcome);
}

void StationBoard::startCardProgram()
{
    // What comes of the start is not looked at; a failure shows nothing.
    m_launcher.start(QStringLiteral("Card.exe"));
}

} // namespace quendrix
