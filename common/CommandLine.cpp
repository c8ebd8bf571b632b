/*
 * Works out a program's settings from its arguments and environment, and prints the help, the
 * version or a refusal. One table of common settings drives both the options the constructor
 * registers and the values readSettings stores, through pointers to members of Settings. A program
 * adds its own options and arguments first, then calls process, which parses and turns the outcome
 * into an exit status, or nullopt to run.
 */
#include "CommandLine.h"

#include "Language.h"
#include "QtOptions.h"
#include "Version.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <limits>

namespace quendrix {

namespace {

enum class Check { Folder, File, Number };

// Check decides which member pointer is followed: Number uses number and most, Folder and File use
// text. A row whose check and pointer disagree would make readSettings go through a null member
// pointer.
struct CommonSetting {
    QLatin1String option;
    QLatin1String variable;
    QLatin1String valueName;
    QLatin1String description;
    QLatin1String fallback;            // shown as the default without an installed one
    QString Settings::*text = nullptr; // a folder or a file
    Check check = Check::Folder;
    int Settings::*number = nullptr; // a whole number from 1 to most
    int most = 0;
};

// The number rows leave fallback empty because the constructor shows the default held in Settings
// instead.
const CommonSetting commonSettings[] = {
    {QLatin1String("drive-c"), QLatin1String("QUENDRIX_DRIVE_C"), QLatin1String("DIR"),
     QLatin1String("The folder that stands for C:\\ on this computer"), QLatin1String("/"),
     &Settings::driveC, Check::Folder},
    {QLatin1String("net-root"), QLatin1String("QUENDRIX_NET_ROOT"), QLatin1String("DIR"),
     QLatin1String("Reach station NAME's share C as the folder DIR/NAME/C"),
     QLatin1String("none, over SMB"), &Settings::netRoot, Check::Folder},
    {QLatin1String("smb-credentials"), QLatin1String("QUENDRIX_SMB_CREDENTIALS"),
     QLatin1String("FILE"),
     QLatin1String("The SMB account: username=, password=, domain= lines, readable by its "
                   "owner only"),
     QLatin1String("none, guest"), &Settings::smbCredentials, Check::File},
    {QLatin1String("station-timeout-ms"), QLatin1String("QUENDRIX_STATION_TIMEOUT_MS"),
     QLatin1String("N"), QLatin1String("Bound of one request to a station, in milliseconds"),
     QLatin1String(), nullptr, Check::Number, &Settings::stationTimeoutMs,
     std::numeric_limits<int>::max()},
    {QLatin1String("stations"), QLatin1String("QUENDRIX_STATIONS"), QLatin1String("N"),
     QLatin1String("Slots on the board, for the registry's first N stations"), QLatin1String(),
     nullptr, Check::Number, &Settings::stations, maxSlotCount},
};

const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                    QStringLiteral("Show this help and exit."));
const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                       QStringLiteral("Show the version and exit."));
// Read from the locale's variables, not from one of its own.
const QString languageOptionName = QStringLiteral("language");

QString badValue(const QString& value, const QString& from, const QString& why)
{
    return QStringLiteral("Bad value '%1' for %2: %3.").arg(value, from, why);
}

// The lines of text broken between words to fit width columns.
QString wrapped(const QString& text, qsizetype width)
{
    QString out;
    qsizetype column = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 counts the space before the word. With width 10 and column 5, a word of 4 letters
        // just fits (5 + 1 + 4 = 10), while one of 5 starts a new line. A word longer than width
        // is kept whole on a line of its own.
        if (column > 0 && column + 1 + word.size() > width) {
            out += QLatin1Char('\n');
            column = 0;
        } else if (column > 0) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out;
}

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

CommandLine::CommandLine(QString program, QString description, Kind kind, Side side,
                         std::optional<InstallLayout> installed)
    : m_program(std::move(program))
    , m_description(std::move(description))
    , m_kind(kind)
{
    // "-platform" reads as one unknown option, not as eight short ones.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOption(helpOption);
    m_parser.addOption(versionOption);
    QString credentialsShown;
    // Without an install, or with Side::None, the defaults stay as Settings sets them.
    if (installed && side != Side::None) {
        m_defaults.driveC =
            side == Side::Counter ? installed->counterDriveC() : installed->stationDriveC();
        if (side == Side::Counter) {
            // Only a file that is there: without one the counter goes on as a guest.
            if (QFileInfo(installed->smbCredentials()).isFile())
                m_defaults.smbCredentials = installed->smbCredentials();
            // The help names this path even when the file is absent, so it shows where one would
            // be picked up.
            credentialsShown = installed->smbCredentials() + QStringLiteral(" if it exists");
        }
    }
    for (const CommonSetting& c : commonSettings) {
        QString fallback = c.text ? QString(c.fallback) : QString::number(m_defaults.*c.number);
        // Only the text shown in the help changes here; the value itself already sits in
        // m_defaults.
        if (c.text == &Settings::driveC && !m_defaults.driveC.isEmpty())
            fallback = m_defaults.driveC;
        // Reads as "PATH if it exists, else none, guest" in the help of an installed counter
        // program.
        if (c.text == &Settings::smbCredentials && !credentialsShown.isEmpty())
            fallback = credentialsShown + QStringLiteral(", else ") + fallback;
        m_parser.addOption(QCommandLineOption(
            QString(c.option),
            QStringLiteral("%1 [%2; default: %3].").arg(c.description, c.variable, fallback),
            QString(c.valueName)));
    }
    m_parser.addOption(QCommandLineOption(
        languageOptionName,
        QStringLiteral("The language of the windows and messages: %1 [LANGUAGE, LC_ALL, "
                       "LC_MESSAGES, LANG; default: %2, also for C and a language without "
                       "a translation].")
            .arg(availableLanguages().join(QStringLiteral(", ")),
                 QString::fromUtf16(fallbackLanguage)),
        QStringLiteral("CODE")));
}

void CommandLine::addOption(QCommandLineOption option)
{
    // The full stop is added here after the default, so a description passed with a default value
    // should not end with its own.
    if (!option.defaultValues().isEmpty())
        option.setDescription(
            QStringLiteral("%1 [default: %2].")
                .arg(option.description(), option.defaultValues().join(QLatin1String(", "))));
    m_parser.addOption(option);
}

void CommandLine::addPositionalArgument(const QString& name, const QString& description,
                                        const QString& syntax)
{
    m_parser.addPositionalArgument(name, description, syntax);
    // Besides being printed in the usage, this string tells parse whether positional arguments are
    // allowed: while it is empty, they are refused.
    m_positionalSyntax += QLatin1Char(' ') + (syntax.isEmpty() ? name : syntax);
}

CommandLine::Outcome CommandLine::parse(const QStringList& args, const QProcessEnvironment& env)
{
    // Starting again from the defaults keeps values and errors of an earlier parse out of this
    // one. After any return before readSettings, settings() holds just these defaults.
    m_settings = m_defaults;
    m_error.clear();
    // Qt's options are taken out first for a windowed program, since this parser does not know
    // them and would fail on them.
    if (!m_parser.parse(m_kind == Kind::Windowed ? withoutQtOptions(args) : args)) {
        m_error = m_parser.errorText();
        return Outcome::Error;
    }
    // Help and version win over a stray argument or a bad setting, but not over an unknown option,
    // which has already failed above.
    if (m_parser.isSet(helpOption))
        return Outcome::Help;
    if (m_parser.isSet(versionOption))
        return Outcome::Version;
    if (m_positionalSyntax.isEmpty() && !m_parser.positionalArguments().isEmpty()) {
        m_error = QStringLiteral("Unexpected argument '%1'.")
                      .arg(m_parser.positionalArguments().constFirst());
        return Outcome::Error;
    }
    m_error = readSettings(env);
    return m_error.isEmpty() ? Outcome::Run : Outcome::Error;
}

// Every setting is read, so a bad one keeps its default and the others still
// hold; the first error is returned.
QString CommandLine::readSettings(const QProcessEnvironment& env)
{
    QString firstError;
    for (const CommonSetting& c : commonSettings) {
        // An option that was given wins even when its value is empty; the variable is then not
        // looked at.
        const bool fromOption = m_parser.isSet(QString(c.option));
        const QString value =
            fromOption ? m_parser.value(QString(c.option)) : env.value(c.variable);
        const QString from = fromOption ? QStringLiteral("--") + c.option : QString(c.variable);
        QString error;
        if (c.check == Check::Number) {
            bool ok = false;
            const int number = value.toInt(&ok);
            // An unset variable arrives as an empty string and fails toInt, which is no error and
            // keeps the default. The same empty text from an option is refused, as are 0, negative
            // numbers and anything above most.
            if (ok && number > 0 && number <= c.most)
                m_settings.*c.number = number;
            else if (fromOption || !value.isEmpty())
                error =
                    badValue(value, from,
                             c.most == std::numeric_limits<int>::max()
                                 ? QStringLiteral("not a positive whole number")
                                 : QStringLiteral("not a whole number from 1 to %1").arg(c.most));
        } else if (!value.isEmpty()) {
            // Relative paths would change meaning when the working folder changes.
            QString& field = m_settings.*c.text;
            // A folder is not looked up on disk, so one that does not exist is accepted here; only
            // a File row is checked.
            field = QDir(value).absolutePath();
            if (c.check == Check::File && !QFileInfo(field).isFile())
                error = badValue(value, from, QStringLiteral("no such file"));
        }
        if (firstError.isEmpty())
            firstError = error;
    }
    // Language has no row in the table. The option's value is empty when it was not given, and
    // chooseLanguage gets the environment as well.
    m_settings.language = chooseLanguage(m_parser.value(languageOptionName), env);
    return firstError;
}

std::optional<int> CommandLine::process(int argc, char* argv[])
{
    QStringList args;
    // Converted by hand because process runs before there is an application object to ask for its
    // arguments.
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    switch (parse(args)) {
    case Outcome::Run:
        return std::nullopt;
    case Outcome::Help:
        print(stdout, helpText());
        return 0;
    case Outcome::Version:
        print(stdout, versionText() + QLatin1Char('\n'));
        return 0;
    case Outcome::Error:
        break;
    }
    // Only Outcome::Error leaves the switch without returning, so m_error holds a message here.
    return refuse(m_error);
}

int CommandLine::refuse(const QString& message) const
{
    // usageText ends with its own line break, so none is added after it.
    print(stderr, m_program + QStringLiteral(": ") + message + QLatin1Char('\n') + usageText());
    return 2;
}

QString CommandLine::usageText() const
{
    return QStringLiteral("Usage: %1 [options]%2\nTry '%1 --help' for more information.\n")
        .arg(m_program, m_positionalSyntax);
}

// section drops the first line of Qt's help, its usage line. The description is never given to the
// parser, so it appears once, wrapped to 79 columns.
QString CommandLine::helpText() const
{
    // Qt's own usage line names the running binary, or a placeholder outside
    // a QCoreApplication; and it leaves the description unwrapped.
    return QStringLiteral("Usage: %1 [options]%2\n").arg(m_program, m_positionalSyntax) +
           wrapped(m_description, 79) + QLatin1Char('\n') +
           m_parser.helpText().section(QLatin1Char('\n'), 1) +
           QStringLiteral("\nAn option overrides its environment variable.\n"
                          "Exit status: 0 done, 1 failed, 2 bad command line. See %1(1).\n")
               .arg(m_program);
}

QString CommandLine::versionText() const
{
    return m_program + QLatin1Char(' ') + QLatin1String(QUENDRIX_VERSION);
}

} // namespace quendrix
