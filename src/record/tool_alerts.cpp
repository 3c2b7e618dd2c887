// medrova-tool alerts: the health-maintenance warning a new note would show for a patient.

#include "macro/program_dir_rows.h"
#include "platform/errors.h"
#include "record/health_alerts.h"
#include "tool/tool_command.h"

namespace
{

// Printed for --help on standard output, and on standard error after a usage error.
const char* const kUsage =
    "Usage: medrova-tool [--dir DIR] alerts --patient ID --date YYYY-MM-DD [--category TEXT] [--dx TEXT]\n"
    "Prints the health-maintenance warning a new note for the patient would show on that date,\n"
    "or nothing when no alert is due. --category and --dx name the current presentation.\n";

// Returns 0 on success or --help, and 2 for an unknown option or a missing --patient or --date. A
// bad date or an unknown patient raises MedrovaError instead.
int alertsCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    std::optional<int> patientId;
    QDate today;
    QString category;
    QString dx;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const auto value = [&] { return optionValue(args, i); };
        if (a == QLatin1String("--patient")) {
            patientId = patientOption(args, i);
        } else if (a == QLatin1String("--date")) {
            const QString v = value();
            today = QDate::fromString(v, Qt::ISODate);
            // A date that does not parse as ISO YYYY-MM-DD raises at once rather than giving the
            // usage text.
            if (!today.isValid())
                throw MedrovaError(QStringLiteral("Not a date: %1").arg(v));
        } else if (a == QLatin1String("--category")) {
            category = value();
        } else if (a == QLatin1String("--dx")) {
            dx = value();
        } else if (a == QLatin1String("--help")) {
            out << kUsage;
            return 0;
        } else {
            // The first unknown option stops parsing; later arguments are not looked at.
            err << "Unknown option: " << a << "\n" << kUsage;
            return 2;
        }
    }
    // Both the patient and the date are required. Category and dx stay empty when not given, which
    // dueAlerts treats as no presentation.
    if (!patientId || !today.isValid()) {
        err << kUsage;
        return 2;
    }
    auto rows = openProgramDirRows();
    // The history row may be absent; it is passed on as an optional, as CheckAlerts does with its
    // lookup.
    const auto patient = rows->patient(*patientId);
    if (!patient)
        throw MedrovaError(QStringLiteral("No patient with ID %1").arg(*patientId));
    const DueAlerts due = dueAlerts(*patient, rows->history(*patientId), category, dx, today);
    // Nothing is printed when no alert is due; the exit code is 0 in both cases.
    if (due.any())
        out << due.message() << "\n";
    return 0;
}

// A namespace-scope object, so "alerts" is registered as a tool command when the program starts.
const ToolCommandRegistration registration({QStringLiteral("alerts"),
                                            QStringLiteral("the health-maintenance alerts due for a patient"),
                                            alertsCommand});

} // namespace
