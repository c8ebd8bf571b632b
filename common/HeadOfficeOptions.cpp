/*
 * Ties each head-office role to two command-line options and the two environment variables behind
 * them. namesOf picks the four names, the constructor registers the options with the help text
 * described builds, and value reads each setting from its option or else its variable. Construct
 * the object before the arguments are parsed and call value after. exportToEnvironment writes the
 * same variables that value falls back to.
 */
#include "HeadOfficeOptions.h"

#include "CommandLine.h"

namespace quendrix {

namespace {
// Holds string literals only, so the pointers the members keep stay valid for the whole run.
struct Names {
    const char* address;
    const char* addressVariable;
    const char* password;
    const char* passwordVariable;
};

Names namesOf(HeadOfficeRole role)
{
    if (role == HeadOfficeRole::Shipping)
        return {"head-office", "QUENDRIX_HEAD_OFFICE", "head-office-password-file",
                "QUENDRIX_HEAD_OFFICE_PASSWORD_FILE"};
    return {"head-office-reports", "QUENDRIX_HEAD_OFFICE_REPORTS",
            "head-office-reports-password-file", "QUENDRIX_HEAD_OFFICE_REPORTS_PASSWORD_FILE"};
}

QString described(const QString& about, const char* variable, const QString& fallback)
{
    // The help text ends in "[VARIABLE; default: X]" with a fallback and in "[VARIABLE]" without
    // one.
    const QString where =
        fallback.isEmpty()
            ? QString::fromLatin1(variable)
            : QStringLiteral("%1; default: %2").arg(QLatin1String(variable), fallback);
    return QStringLiteral("%1 [%2]").arg(about, where);
}

QString optionOrVariable(const CommandLine& cli, const QCommandLineOption& option,
                         const QProcessEnvironment& env, const char* variable)
{
    // isSet decides, not the text, so an option given an empty value still hides its variable.
    return cli.isSet(option) ? cli.value(option) : env.value(QLatin1String(variable));
}
} // namespace

// The two variable names are declared before the options whose help texts use them. Members are
// initialised in the order of declaration, so that order has to stay.
HeadOfficeOptions::HeadOfficeOptions(CommandLine& cli, HeadOfficeRole role, const QString& about,
                                     const QString& addressFallback, const QString& passwordAbout,
                                     const QString& passwordFallback)
    : m_addressVariable(namesOf(role).addressVariable)
    , m_passwordVariable(namesOf(role).passwordVariable)
    , m_address(QLatin1String(namesOf(role).address),
                described(about, m_addressVariable, addressFallback), QStringLiteral("URL"))
    , m_password(QLatin1String(namesOf(role).password),
                 described(passwordAbout, m_passwordVariable, passwordFallback),
                 QStringLiteral("FILE"))
{
    cli.addOption(m_address);
    cli.addOption(m_password);
}

HeadOfficeAddress HeadOfficeOptions::value(const CommandLine& cli,
                                           const QProcessEnvironment& env) const
{
    return {optionOrVariable(cli, m_address, env, m_addressVariable),
            optionOrVariable(cli, m_password, env, m_passwordVariable)};
}

void HeadOfficeOptions::exportToEnvironment(const HeadOfficeAddress& address) const
{
    qputenv(m_addressVariable, address.uri.toLocal8Bit());
    qputenv(m_passwordVariable, address.passwordFile.toLocal8Bit());
}

} // namespace quendrix
