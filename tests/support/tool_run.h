#pragma once
// Runs medrova-tool with the given arguments and keeps its exit code and what it printed.

#include <QProcess>
#include <QString>
#include <QStringList>

struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

inline ToolRun tool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(MEDROVA_TOOL_PATH), args);
    p.waitForFinished(20000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
