#pragma once

#include <QAnyStringView>

namespace quendrix {

// A new control with its design name, by which the wiring and the tests find it.
template <typename W> W* named(W* widget, QAnyStringView name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace quendrix
