#pragma once

#include <QString>

namespace quendrix {

// The one message of every failed slot command.
inline const QString connectionFailureText =
    QStringLiteral("الإتصال غير قائم حاليا مع الجهاز المطلوب");
// Minutes or tariff that cannot make a block.
inline const QString inputErrorText = QStringLiteral("يوجد خطأ في إدخال البيانات");

} // namespace quendrix
