#pragma once

#include <QWidget>

namespace quendrix {

// The card list report form.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
};

} // namespace quendrix
