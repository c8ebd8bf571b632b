#pragma once

#include <QString>
#include <QStringList>

namespace quendrix::setup {

// The smb.conf section of a share "C" that one account alone reaches: no
// guests, not listed, no link followed out of the tree, unreadable names
// hidden, and the names in veto hidden as well (none of them removed with
// their folder).
struct ShareSection {
    QString about;    // the comment above it, lines ended by "\n"
    QString comment;  // what Samba shows as its comment
    QString path;     // the folder the share shows
    QString account;  // its one user
    QStringList veto; // names hidden, patterns allowed ("/a/b*/")

    QString text() const;
};

} // namespace quendrix::setup
