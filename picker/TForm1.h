#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QThread;

namespace quendrix {
class Messages;
class ProgramLauncher;
} // namespace quendrix

namespace quendrix::picker {

class ComputerChooser;
class StationRegistrar;

// The set-up tool's one window: pick the server, register this station, start
// the client program.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1(StationRegistrar& registrar, ComputerChooser& chooser, Messages& messages,
           ProgramLauncher& launcher, QWidget* parent = nullptr);
    ~TForm1() override;

    static const QString clientProgram;

    QPushButton* BitBtn1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    void BitBtn1Click();
    void Button1Click();
    void BitBtn2Click();

signals:
    // A register ended: the window is closed and the client started, or the
    // failure message was shown.
    void registerFinished(bool ok);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void finishRegister(bool ok);
    void setBusy(bool busy);

    StationRegistrar& m_registrar;
    ComputerChooser& m_chooser;
    Messages& m_messages;
    ProgramLauncher& m_launcher;
    QThread* m_worker = nullptr;
    bool m_workerOk = false;
};

} // namespace quendrix::picker
