#pragma once

#include "Messages.h"

namespace quendrix {

// Real message boxes; they wait for OK in a nested event loop, so timers go on.
class BoxMessages : public Messages {
public:
    void say(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    bool ask(QWidget* parent, const QString& text) override;
};

} // namespace quendrix
