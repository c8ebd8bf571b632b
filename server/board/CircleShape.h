#pragma once

#include <QColor>
#include <QWidget>

namespace quendrix {

// A filled circle with no outline: the board's reachability lights.
class CircleShape : public QWidget {
    Q_OBJECT
public:
    explicit CircleShape(QColor colour, QWidget* parent = nullptr);
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

} // namespace quendrix
