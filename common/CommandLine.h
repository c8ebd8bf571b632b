#pragma once

#include "InstallLayout.h"
#include "Settings.h"

#include <QCommandLineParser>
#include <QProcessEnvironment>
#include <optional>

namespace quendrix {

// The command line of every Quendrix program: the common settings (each also
// read from its environment variable, the option winning), --help, --version,
// and the program's own options and arguments. Anything else is refused with
// one line and the usage, before the program opens a window or touches a file.
//
//   CommandLine cli(QStringLiteral("prog"), QStringLiteral("What it does."));
//   cli.addOption(ownOption);                    // optional
//   if (const auto status = cli.process(argc, argv))
//       return *status;                          // before QApplication
//   QApplication app(argc, argv);
//   ... cli.settings(), cli.isSet(ownOption) ...
class CommandLine {
public:
    // A windowed program lets Qt's own options (-platform, -style, -reverse...)
    // through to its QApplication; a console program refuses them.
    enum class Kind { Console, Windowed };
    enum class Outcome { Run, Help, Version, Error };
    // Which data folder an installed program takes for drive C when neither
    // option nor variable names one (InstallLayout); a counter program also
    // takes the installed SMB credentials file when there is one. Outside an
    // install, drive C is "/" and there is no credentials file.
    enum class Side { None, Counter, Station };

    // installed: the install the program runs from, if any; tests pass their own.
    CommandLine(QString program, QString description, Kind kind = Kind::Console,
                Side side = Side::None,
                std::optional<InstallLayout> installed = InstallLayout::ofThisProgram());

    // The program's own options, listed in --help after the common ones. A
    // default value is shown there.
    void addOption(QCommandLineOption option);
    // Without any, a positional argument is refused; with some, the program
    // checks their number itself (see refuse).
    void addPositionalArgument(const QString& name, const QString& description,
                               const QString& syntax = {});

    // args: argv with the program name first.
    Outcome parse(const QStringList& args,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    // For main(): parses argv and prints what it calls for. Returns the exit
    // status to leave with (0 after --help or --version, 2 after an error), or
    // nothing when the program should run.
    std::optional<int> process(int argc, char* argv[]);
    // A program's own check of its arguments failed: prints message and the
    // usage as for any other error, and returns 2.
    int refuse(const QString& message) const;

    const Settings& settings() const { return m_settings; }
    bool isSet(const QCommandLineOption& option) const { return m_parser.isSet(option); }
    QString value(const QCommandLineOption& option) const { return m_parser.value(option); }
    QStringList values(const QCommandLineOption& option) const { return m_parser.values(option); }
    QStringList positionalArguments() const { return m_parser.positionalArguments(); }

    QString errorText() const { return m_error; } // one line, after an Error
    QString helpText() const;
    QString usageText() const;
    QString versionText() const;

private:
    QString readSettings(const QProcessEnvironment& env);

    QString m_program;
    QString m_description;
    Kind m_kind;
    QCommandLineParser m_parser;
    QString m_positionalSyntax;
    Settings m_defaults;
    Settings m_settings;
    QString m_error;
};

} // namespace quendrix
