#pragma once

#include <QString>

namespace quendrix::setup {

// The counter's share "C" for the stations: who may reach it and what each
// file of the server's tree allows. The section lets in the stations' one
// account and no guest, and hides the tables and the server's own files by
// name; the file modes keep that account to the station registry and its
// lock, whatever a name looks like:
//
//   drive C, Program Files, Vorlandix   owner as made, no group/other write,
//                                        others pass through, never list
//   QuendrixServer                       server user, 0751
//   commandServer                        server user, group G, 1770 (sticky)
//   ComputersConect.inf                  server user, group G, 0660
//   costControl.inf, costCard.inf,
//   RunningBlocks.inf                    server user, 0600
//   Data and every folder in it          server user, 0700
//   every file in Data                   server user, 0600
//   ComputersConect.inf.lock*            the account, group G, 0660 (a
//                                        stale lock stays breakable)
//
// G is the account's group. The server user is the account QuendrixServer
// and Card run as (root will do): it owns the tree and writes all of it
// locally, the tables' own journal files included. Through the share the
// account rewrites the registry in place, and makes, renames and removes
// lock files beside it; the sticky bit keeps it from removing or renaming
// anything it did not make.
struct ServerShare {
    QString driveC;     // the counter's drive C folder (never "/")
    QString account;    // the stations' SMB account, a user of this computer
    QString serverUser; // the account the counter's programs run as
    QString group;      // empty: the account's own group

    // Checks the names; an error text, or empty.
    QString check() const;
    // The smb.conf section.
    QString section() const;
    // Makes the server tree where it is missing (nothing there is replaced),
    // then sets owners and modes as above. Needs root. Error text or empty.
    QString apply() const;
};

} // namespace quendrix::setup
