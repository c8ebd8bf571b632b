#pragma once

#include <QWidget>

namespace quendrix {

// The card generator window.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
};

} // namespace quendrix
