/*
 * Entry point of the command-line tool: it picks a GUI or core application, lets ProgramDir take
 * its options off the arguments, and runs the registered command named by the first remaining
 * argument. Commands register through ToolCommandRegistration objects in their own files, which
 * fill the vector returned by toolCommands(). A MedrovaError raised by a command becomes a line on
 * standard error and exit code 1.
 */
#include "tool/tool_command.h"

#include "platform/errors.h"
#include "platform/program_dir.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cstring>
#include <memory>

std::vector<ToolCommand>& toolCommands()
{
    // A function-local static is built on its first call, so registrations from static objects in
    // other files find it whatever order they start in.
    static std::vector<ToolCommand> commands;
    return commands;
}

QString optionValue(const QStringList& args, int& i)
{
    // With args ["--patient", "12"] and i 0, this returns "12" and leaves i at 1.
    if (i + 1 >= args.size())
        throw MedrovaError(QStringLiteral("Missing value after %1").arg(args.at(i)));
    return args.at(++i);
}

int patientOption(const QStringList& args, int& i)
{
    bool ok = false;
    // Anything QString::toInt rejects, such as "12x", raises.
    const int id = optionValue(args, i).toInt(&ok);
    if (!ok)
        throw MedrovaError(QStringLiteral("--patient needs a number"));
    return id;
}

namespace {
void usage(QTextStream& out)
{
    out << "Usage: medrova-tool [--dir PROGRAM_DIRECTORY] COMMAND [ARGS...]\n\n"
           "Maintenance and scripting tool of Medrova.\n\nCommands:\n";
    // Sorts a copy, so the registered order stays as it is.
    auto cmds = toolCommands();
    std::sort(cmds.begin(), cmds.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const ToolCommand& c : cmds)
        out << "  " << c.name.leftJustified(12) << c.summary << "\n";
    out << "  " << QStringLiteral("--help").leftJustified(12) << "shows this text\n";
    out << "  " << QStringLiteral("--version").leftJustified(12) << "shows the program version\n";
}

// Laying a note out on pages needs the fonts, which only a GUI application offers; without a
// display it runs on the offscreen platform.
bool needsFonts(int argc, char** argv)
{
    // Scans the raw argv because the application class must be chosen before one exists; the pair
    // counts anywhere, also after --dir.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "note") == 0 && std::strcmp(argv[i + 1], "print") == 0)
            return true;
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (needsFonts(argc, argv)) {
        // A platform the user has set is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = ProgramDir::initFromArguments(app->arguments().mid(1));
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("help")) {
        // Without a command the usage goes to stderr with exit code 2; help that was asked for
        // goes to stdout with 0.
        usage(args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        out << "medrova-tool " << MEDROVA_VERSION << "\n";
        return 0;
    }
    const QString name = args.takeFirst();
    // The first command registered under the name runs.
    for (const ToolCommand& c : toolCommands()) {
        if (c.name == name) {
            try {
                return c.run(args, out, err);
            } catch (const MedrovaError& e) {
                err << e.text() << "\n";
                return 1;
            }
        }
    }
    err << "Unknown command: " << name << "\n\n";
    usage(err);
    return 2;
}
