#pragma once

#include <QObject>

class QSocketNotifier;

namespace quendrix::station {

// Turns SIGTERM and SIGINT (the session ending, Ctrl+C) into a signal on the
// event loop, so the program closes cleanly and takes its marker away.
class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;

signals:
    void quitRequested(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace quendrix::station
