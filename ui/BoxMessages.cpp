/*
 * Shows the program's messages as boxes titled with the application's name. say() and error()
 * share showBox() and differ only in the icon, while ask() builds its own box for its two buttons
 * and its answer. The text, not the application, decides the direction of each box.
 */
#include "BoxMessages.h"

#include <QApplication>
#include <QMessageBox>

namespace quendrix {

namespace {
void showBox(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // Arabic sentences read right to left; the platform's English texts do not.
    box.setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    box.exec();
}
} // namespace

void BoxMessages::say(QWidget* parent, const QString& text)
{
    showBox(parent, QApplication::applicationName(), text, QMessageBox::NoIcon);
}

void BoxMessages::error(QWidget* parent, const QString& text)
{
    showBox(parent, QApplication::applicationName(), text, QMessageBox::Critical);
}

bool BoxMessages::ask(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // Escape or closing the box counts as No, while Enter takes the default, Yes.
    return box.exec() == QMessageBox::Yes;
}

} // namespace quendrix
