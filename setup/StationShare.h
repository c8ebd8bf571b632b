#pragma once

#include <QString>

namespace quendrix::setup {

// A station's share "C" for the server: who may reach it and what each file
// of the station's tree allows. The section lets in one account and no
// guest, and hides the server choice file; the file modes keep that account
// to reading the command folder and rewriting the command file in place:
//
//   drive C, Program Files, Vorlandix   owner as made, no group/other write,
//                                        others pass through, never list
//   QuendrixNet                          station user, 0751   (s4.inf 0640)
//   QuendrixNet/command                  station user, group G, 2750
//   command.inf                          station user, group G, 0660
//   conect.inf                           station user, group G, 0640
//
// G is the account's group. The station user (the account of the service
// quendrix-stationd, never the kiosk's) owns the command folder, so it alone
// creates, replaces and removes files there; the set-group-id bit gives the
// files it replaces group G again, and a replace keeps the file's mode. The
// kiosk account is "others": it passes through to the client folder and
// reads, writes or lists nothing in the tree.
struct StationShare {
    QString driveC;      // the station's drive C folder (never "/")
    QString account;     // the server's SMB account, a user of this computer
    QString stationUser; // the account quendrix-stationd runs as
    QString group;       // empty: the account's own group

    // Checks the names; an error text, or empty.
    QString check() const;
    // The smb.conf section.
    QString section() const;
    // Makes the client folder and the command file if missing, then sets
    // owners and modes as above. Needs root to change owners. Error text or empty.
    QString apply() const;
};

} // namespace quendrix::setup
