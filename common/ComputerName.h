#pragma once

#include <QString>

namespace quendrix::picker {

// The name a Windows station reports for itself: the NetBIOS form of its host
// name, the first label upper-cased and cut to 15 characters.
QString netBiosName(const QString& hostName);

// This computer's name in that form.
QString thisComputerName();

} // namespace quendrix::picker
