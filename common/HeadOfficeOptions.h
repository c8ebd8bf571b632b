#pragma once

#include <QCommandLineOption>
#include <QProcessEnvironment>
#include <QString>

namespace quendrix {

class CommandLine;

// A head-office address as a program is given it: the libpq address and the
// file holding its role's password, each an option or its variable.
struct HeadOfficeAddress {
    QString uri; // empty: none given
    QString passwordFile;
};

// The two head-office roles a program may be pointed at: the counter's, that
// sends its rows, and the owner's reports', that reads every café's.
enum class HeadOfficeRole { Shipping, Reports };

// The options of one role, spelled here only: --head-office URL with
// QUENDRIX_HEAD_OFFICE and --head-office-password-file FILE with
// QUENDRIX_HEAD_OFFICE_PASSWORD_FILE, and the same with "-reports" and
// "_REPORTS" for the reports. An option wins over its variable.
class HeadOfficeOptions {
public:
    // Adds both options to cli; the help texts end in their variables and
    // defaults (fallbacks, left out when empty).
    HeadOfficeOptions(CommandLine& cli, HeadOfficeRole role, const QString& about,
                      const QString& addressFallback, const QString& passwordAbout,
                      const QString& passwordFallback);

    HeadOfficeAddress
    value(const CommandLine& cli,
          const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) const;
    // Into this process's environment, so a restarted copy (which inherits
    // it) reads the same address.
    void exportToEnvironment(const HeadOfficeAddress& address) const;

private:
    const char* m_addressVariable;
    const char* m_passwordVariable;
    QCommandLineOption m_address;
    QCommandLineOption m_password;
};

} // namespace quendrix
