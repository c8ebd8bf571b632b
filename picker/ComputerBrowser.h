#pragma once

#include "ComputerChooser.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace quendrix {
class Share;
}

namespace quendrix::picker {

// Lists the computers the network backend can find and takes a typed name;
// OK gives "\\" + name. A name longer than a computer name, or one that could
// change what a path names, is refused here and the dialog stays open.
class ComputerBrowser : public QDialog {
    Q_OBJECT
public:
    explicit ComputerBrowser(const QStringList& computers, QWidget* parent = nullptr);

    // "\\" + the accepted name; empty until OK accepted one.
    QString chosenName() const { return m_chosen; }

    QListWidget* ComputerList = nullptr;
    QLineEdit* ComputerName = nullptr;
    QLabel* Refusal = nullptr;
    QDialogButtonBox* Buttons = nullptr;

private:
    void tryAccept();

    QString m_chosen;
};

// The real chooser: the dialog above over a share's computer list.
class BrowserChooser : public ComputerChooser {
public:
    explicit BrowserChooser(Share& share)
        : m_share(share)
    {
    }
    QString choose(QWidget* parent) override;

private:
    Share& m_share;
};

} // namespace quendrix::picker
