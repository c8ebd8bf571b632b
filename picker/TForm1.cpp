#include "TForm1.h"

#include "ComputerChooser.h"
#include "Messages.h"
#include "PickerTexts.h"
#include "ProgramLauncher.h"
#include "StationRegistrar.h"

#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>

namespace quendrix::picker {

const QString TForm1::clientProgram = QStringLiteral("SVCHOST.EXE");

TForm1::TForm1(StationRegistrar& registrar, ComputerChooser& chooser, Messages& messages,
               ProgramLauncher& launcher, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , m_registrar(registrar)
    , m_chooser(chooser)
    , m_messages(messages)
    , m_launcher(launcher)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(chooseServerText);
    setLayoutDirection(Qt::LeftToRight);
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Noto Sans Arabic")});
    font.setPointSize(8);
    setFont(font);
    setFixedSize(288, 229);

    BitBtn1 = new QPushButton(chooseServerText, this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(72, 24, 145, 33);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(16, 72, 256, 24);
    Label2->setAlignment(Qt::AlignCenter);
    Button1 = new QPushButton(okText, this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(104, 120, 81, 33);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), closeText, this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(196, 188, 81, 29);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm1::~TForm1()
{
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void TForm1::BitBtn1Click()
{
    const QString chosen = m_chooser.choose(this);
    if (chosen.isEmpty()) {
        m_messages.say(this, noComputerText);
        return;
    }
    Label2->setText(chosen);
}

void TForm1::Button1Click()
{
    if (m_worker)
        return;
    setBusy(true);
    // The registry may be held by another station for a while, and a share
    // may be slow: the window keeps painting meanwhile.
    const QString server = Label2->text();
    m_worker = QThread::create([this, server] { m_workerOk = m_registrar.registerWith(server); });
    connect(m_worker, &QThread::finished, this, [this] {
        m_worker->deleteLater();
        m_worker = nullptr;
        finishRegister(m_workerOk);
    });
    m_worker->start();
}

void TForm1::finishRegister(bool ok)
{
    setBusy(false);
    if (!ok) {
        // The usual sentence, and under it what failed: who was refused
        // where, a registry lock that never came, a share that did not
        // answer. The log keeps it for whoever sets the station up later.
        const QString why = m_registrar.lastError();
        qWarning().noquote() << "ServerPicker: registering failed:" << why;
        m_messages.say(this, why.isEmpty() ? registerFailedText : registerFailedText + u'\n' + why);
        emit registerFinished(false);
        return;
    }
    close();
    // Whether the client program started is not examined.
    m_launcher.start(clientProgram);
    emit registerFinished(true);
}

void TForm1::BitBtn2Click()
{
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Ending the tool under a running register would cut it off half-way.
    if (m_worker) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::setBusy(bool busy)
{
    BitBtn1->setEnabled(!busy);
    Button1->setEnabled(!busy);
    BitBtn2->setEnabled(!busy);
}

} // namespace quendrix::picker
