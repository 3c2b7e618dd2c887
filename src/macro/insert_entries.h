#pragma once
// The Insert menu's built-in entries: each runs a small macro at the insertion point of the
// active note ("Default Date" pastes the visit date at once and runs nothing). Like every run,
// each holds the note and the controls until it ends.

#include "app/commands.h"

#include <QList>
#include <QString>

struct InsertEntry {
    Command command;
    QString caption;
    QString shortcut;
    QString macroText; // empty for "Default Date"
};

const QList<InsertEntry>& builtInInsertEntries();
// The entry pasting the default note date instead of running a macro.
inline bool isDefaultDateEntry(const InsertEntry& entry)
{
    return entry.command == Command::InsertDefaultDate;
}
