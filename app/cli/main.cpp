// phone-salvage-cli: Phone Salvage from the command line.
#include <QCoreApplication>
#include <QStringList>

#include "CliOutput.h"
#include "DevicesCommand.h"
#include "ScanCommand.h"
#include "SvStart.h"

namespace {

QString usage()
{
    return QStringLiteral("Usage: phone-salvage-cli COMMAND [OPTIONS]\n\n"
                          "Commands:\n"
                          "  devices   ") +
           QStringLiteral("list the attached phones and whether each can be scanned\n"
                          "  scan      scan a phone for existing and deleted data\n\n"
                          "\"phone-salvage-cli COMMAND --help\" describes a command.\n");
}

} // namespace

int main(int argc, char **argv)
{
    // Runs before QCoreApplication and SvStart, so library output is discarded from the start.
    CliOutput::separateFromLibraries();
    QCoreApplication app(argc, argv);
    SvStart::applicationStarted();

    // Drops the program name; the first remaining word is the command, and the rest are passed to
    // that command.
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty()) {
        CliOutput::printError(usage());
        // Usage errors exit with status 1, the value DevicesUsageError shares with ScanUsageError.
        return DevicesUsageError;
    }
    QString command = arguments.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        CliOutput::print(usage());
        return 0;
    }
    if (command == QLatin1String("devices"))
        return DevicesCommand::run(arguments);
    if (command == QLatin1String("scan"))
        return ScanCommand::run(arguments);
    // An unknown command prints the usage to standard error, while a help request prints it to
    // standard output and exits 0.
    CliOutput::printError(QStringLiteral("phone-salvage-cli: unknown command \"%1\"\n\n").arg(command) + usage());
    return DevicesUsageError;
}
