#pragma once

#include "Paths.h"

class QWidget;

namespace quendrix {

class Messages;

// The installed server's first start: drive C holds no server folder with a
// station registry yet. Instead of failing on the missing registry, it says
// so and offers to make a fresh installation there with the set-up tool's
// code, which leaves whatever is already there as it is.
class FirstStart {
public:
    FirstStart(DrivePaths drive, Messages& messages);

    // True when the tree is there, or has just been made. False when it is
    // missing and was not made: declined, or failed (the failure is shown).
    bool ensureTree(QWidget* parent = nullptr);

    QString registryPath() const;
    static QString questionText(const QString& serverFolder);
    static QString failureText(const QString& error);

private:
    DrivePaths m_drive;
    Messages& m_messages;
};

} // namespace quendrix
