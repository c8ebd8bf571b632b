#pragma once

#include <QString>

class QWidget;

namespace quendrix::picker {

// Lets the installer pick a computer of the network. Tests answer it directly
// instead of running a dialog.
class ComputerChooser {
public:
    virtual ~ComputerChooser() = default;
    // The chosen computer in UNC form ("\\" + name), or empty when none was
    // chosen (cancelled or closed).
    virtual QString choose(QWidget* parent) = 0;
};

} // namespace quendrix::picker
