/*
 * Lets the user settle on one computer name, either picked from a list or typed, and hands it back
 * in UNC form. Picking a list entry only copies it into the name field, and both OK and a
 * double-click lead to tryAccept, which reads that field alone. BrowserChooser runs the dialog
 * modally and turns a cancel into an empty string.
 */
#include "ComputerBrowser.h"

#include "PickerTexts.h"
#include "Share.h"
#include "StationRegistrar.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendrix::picker {

ComputerBrowser::ComputerBrowser(const QStringList& computers, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ComputerBrowser"));
    setWindowTitle(browseTitleText);
    setLayoutDirection(Qt::LeftToRight);

    ComputerList = new QListWidget(this);
    ComputerList->setObjectName(QStringLiteral("ComputerList"));
    for (const QString& name : computers) {
        // A listed name must be one that OK would take.
        if (isComputerName(name))
            ComputerList->addItem(name);
    }
    ComputerName = new QLineEdit(this);
    ComputerName->setObjectName(QStringLiteral("ComputerName"));
    // Leaves room for a typed "\\" prefix and for overlong names, which then reach the check and
    // its message instead of being cut short.
    ComputerName->setMaxLength(64);
    Refusal = new QLabel(this);
    Refusal->setObjectName(QStringLiteral("Refusal"));
    Refusal->setWordWrap(true);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName(QStringLiteral("Buttons"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(computersFoundText, this));
    layout->addWidget(ComputerList);
    layout->addWidget(new QLabel(computerNameText, this));
    layout->addWidget(ComputerName);
    layout->addWidget(Refusal);
    layout->addWidget(Buttons);

    connect(ComputerList, &QListWidget::currentTextChanged, ComputerName, &QLineEdit::setText);
    connect(ComputerList, &QListWidget::itemDoubleClicked, this, [this] { tryAccept(); });
    connect(ComputerName, &QLineEdit::textEdited, Refusal, &QLabel::clear);
    // Goes through tryAccept, not accept, so a refused name keeps the dialog open.
    connect(Buttons, &QDialogButtonBox::accepted, this, &ComputerBrowser::tryAccept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ComputerBrowser::tryAccept()
{
    // Trimmed first, so " \\PC1 " still shows its prefix: it becomes "PC1" here and "\\PC1" in
    // m_chosen.
    QString name = ComputerName->text().trimmed();
    // The UNC form typed by habit.
    if (name.startsWith(QLatin1String("\\\\")))
        name = name.mid(2);
    if (!isComputerName(name)) {
        Refusal->setText(notAComputerNameText.arg(name));
        return;
    }
    m_chosen = QStringLiteral("\\\\") + name;
    accept();
}

QString BrowserChooser::choose(QWidget* parent)
{
    // The list is fetched once, before the dialog appears, and isn't refreshed while it is open.
    ComputerBrowser dialog(m_share.listComputers(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosenName();
}

} // namespace quendrix::picker
