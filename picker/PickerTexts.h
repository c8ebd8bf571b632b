#pragma once

#include "ShownText.h"

#include <QString>

// Every text ServerPicker shows, in one place: English source texts in the
// translation context "Picker" (ShownText.h); their Arabic, the system's own
// spelling, is in translations/quendrix_ar.ts.
namespace quendrix::picker {

inline const QString& pickerText(const char* source)
{
    return shownText("Picker", source);
}

inline const QString& chooseServerText =
    pickerText(QT_TRANSLATE_NOOP("Picker", "Choose the server"));
inline const QString& okText = pickerText(QT_TRANSLATE_NOOP("Picker", "OK"));
inline const QString& closeText = pickerText(QT_TRANSLATE_NOOP("Picker", "Close"));
// A register that failed at any step.
inline const QString& registerFailedText = pickerText(QT_TRANSLATE_NOOP(
    "Picker",
    "Please make sure that the server is chosen and that the server's program is installed"));
inline const QString& noComputerText =
    pickerText(QT_TRANSLATE_NOOP("Picker", "no computer selected"));

// The computer browser.
inline const QString& browseTitleText =
    pickerText(QT_TRANSLATE_NOOP("Picker", "Browse for Computer"));
inline const QString& computersFoundText =
    pickerText(QT_TRANSLATE_NOOP("Picker", "Computers found on the network:"));
inline const QString& computerNameText = pickerText(QT_TRANSLATE_NOOP("Picker", "Computer name:"));
//: %1: what was typed.
inline const QString& notAComputerNameText =
    pickerText(QT_TRANSLATE_NOOP("Picker", "\"%1\" is not a computer name: at most 15 characters, "
                                           "none of \\ / : * ? \" < > | and no \"..\"."));

} // namespace quendrix::picker
