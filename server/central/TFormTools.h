#pragma once

#include <QWidget>

namespace quendrix {

// Never shown: holds the per-station countdowns and command-file buffers.
class TFormTools : public QWidget {
    Q_OBJECT
public:
    explicit TFormTools(QWidget* parent = nullptr);
};

} // namespace quendrix
