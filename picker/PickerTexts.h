#pragma once

#include <QString>

// Every text ServerPicker shows, in one place. Spellings are the system's own.
namespace quendrix::picker {

inline const QString chooseServerText = QStringLiteral("اختيار المخدم");
inline const QString okText = QStringLiteral("موافق");
inline const QString closeText = QStringLiteral("إغلاق");
// A register that failed at any step.
inline const QString registerFailedText =
    QStringLiteral("الرجاء التأكد من اختيار المخدم وتنصيب البرنامج الخاص بالمخدم");
inline const QString noComputerText = QStringLiteral("no computer selected");

// The computer browser.
inline const QString browseTitleText = QStringLiteral("Browse for Computer");
inline const QString computersFoundText = QStringLiteral("Computers found on the network:");
inline const QString computerNameText = QStringLiteral("Computer name:");
// %1: what was typed.
inline const QString notAComputerNameText =
    QStringLiteral("\"%1\" is not a computer name: at most 15 characters, "
                   "none of \\ / : * ? \" < > | and no \"..\".");

} // namespace quendrix::picker
