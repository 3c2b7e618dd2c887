#pragma once
// medrova-tool's subcommands. Each subcommand file registers itself with a static
// ToolCommandRegistration; main() dispatches on the first argument.

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

struct ToolCommand {
    QString name;
    QString summary;
    std::function<int(const QStringList& args, QTextStream& out, QTextStream& err)> run;
};

std::vector<ToolCommand>& toolCommands();

struct ToolCommandRegistration {
    explicit ToolCommandRegistration(ToolCommand command) { toolCommands().push_back(std::move(command)); }
};

// The value of the option at args[i], which moves `i` onto it; raises "Missing value after
// --option" when the option ends the arguments.
QString optionValue(const QStringList& args, int& i);
// The value of --patient: a patient ID; raises "--patient needs a number" for anything else.
int patientOption(const QStringList& args, int& i);
