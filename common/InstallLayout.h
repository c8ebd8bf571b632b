#pragma once

#include <QString>
#include <optional>

namespace quendrix {

// Where an installed program finds its helper and its data. A program counts
// as installed when it runs from a folder named "bin" (a package, cmake
// --install); the build tree never puts a program there. Every place is found
// from that folder, so an install unpacked under another root (dpkg -x) keeps
// to that root:
//
//   <prefix>/bin/QuendrixServer             the programs
//   <prefix>/lib/quendrix/quendrix-smb-worker
//   <var>/lib/quendrix/C                    the counter's drive C
//   <var>/lib/quendrix-station/C            a station's drive C
//   <etc>/quendrix/smb-credentials          the counter's SMB account, if there
//
// <var> and <etc> sit beside a prefix named "usr" (/usr gives /var and /etc),
// and inside any other prefix (/opt/q gives /opt/q/var), as GNU install
// folders have them.
class InstallLayout {
public:
    // programPath: the program's own file, symbolic links resolved. Nothing
    // for a program outside a "bin" folder.
    static std::optional<InstallLayout> of(const QString& programPath);
    // Of the running program.
    static std::optional<InstallLayout> ofThisProgram();

    const QString& prefix() const { return m_prefix; }
    QString smbWorker() const;
    QString counterDriveC() const;
    QString stationDriveC() const;
    QString smbCredentials() const;

private:
    explicit InstallLayout(QString prefix);

    QString m_prefix;
    QString m_root; // where var and etc are
};

} // namespace quendrix
