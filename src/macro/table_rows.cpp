/*
 * Copies table rows into MacroRow field maps for the interpreter. It reads either the table's
 * current row or the first row whose ID field matches, scanning stored rows by index through
 * valueAt.
 */
#include "macro/table_rows.h"

#include "store/table.h"

namespace
{
// A row in Edit or Insert state counts as present even in an empty table, so a first row being
// inserted still reads.
bool pending(const Table& table)
{
    return table.state() == TableState::Edit || table.state() == TableState::Insert;
}
} // namespace

MacroRow macroRowOf(const Table& table)
{
    MacroRow r;
    if (table.isEmpty() && !pending(table))
        return r;
    for (const FieldDef& f : table.fieldDefs())
        r.fields[f.name] = table.value(f.name);
    return r;
}

std::optional<MacroRow> macroRowWithId(const Table& table, int id)
{
    if (!table.isActive())
        return std::nullopt;
    const int idField = table.fieldIndex(QStringLiteral("ID"));
    if (idField < 0)
        return std::nullopt;
    // The current row first: while it is edited, its pending values are the ones to read.
    if (!table.isEmpty() || pending(table)) {
        const QVariant current = table.value(idField);
        // A null ID never matches.
        if (!current.isNull() && current.toInt() == id)
            return macroRowOf(table);
    }
    // The first stored row with a matching ID wins, and its stored values are used rather than any
    // pending ones.
    for (int i = 0; i < table.rowCount(); ++i) {
        const QVariant v = table.valueAt(i, idField);
        if (v.isNull() || v.toInt() != id)
            continue;
        MacroRow r;
        for (int f = 0; f < table.fieldCount(); ++f)
            r.fields[table.fieldDefs()[size_t(f)].name] = table.valueAt(i, f);
        return r;
    }
    return std::nullopt;
}
