#pragma once

#include "IoResult.h"
#include "LineBuffer.h"
#include "Paths.h"
#include "RegistrySlots.h"

#include <QObject>
#include <vector>

namespace quendrix {

class Messages;
class ProgramLauncher;
class StationPool;
class TForm1;
class TFormControl;

// The board's handlers: the show handler, the probe, slot refresh and the
// card program button. Probes run on the stations' queues, so the board is
// on screen at once and each light comes in as its station answers.
class StationBoard : public QObject {
    Q_OBJECT
public:
    // workingFolder: what the relative registry path is resolved against;
    // empty means the process's current folder.
    StationBoard(TForm1& form, TFormControl& control, StationPool& pool, Messages& messages,
                 ProgramLauncher& launcher, DrivePaths drive, QString workingFolder = {});

    // At start, while the mode chooser waits: every listed station gets its
    // helper and its connection, so the board's probes find them made.
    void connectListed();
    void FormShow();
    void slotRefresh(int slot);
    void startCardProgram();

    // The registry buffer (Memo2), as loaded when the board was shown.
    const LineBuffer& registryBuffer() const { return m_registry; }
    QString workingFolder() const;

signals:
    // After each probe answer has been shown: what the station answered,
    // with the reason when it did not (it refused the account in use, or it
    // never answered).
    void probed(int slot, const quendrix::IoResult& outcome);

private:
    IoResult readRegistry() const;
    void reportAfterShowing(const QString& text);
    void probe(int slot);
    void showOutcome(int slot, const IoResult& outcome);

    TForm1& m_form;
    TFormControl& m_control;
    StationPool& m_pool;
    Messages& m_messages;
    ProgramLauncher& m_launcher;
    DrivePaths m_drive;
    QString m_workingFolder;
    LineBuffer m_registry;
    // Only the newest probe of a slot may set its light.
    std::vector<quint64> m_probeSerial;
};

} // namespace quendrix
