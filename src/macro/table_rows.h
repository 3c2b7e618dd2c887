#pragma once
// A table's current row, or the row of a patient, as the interpreter reads patient and
// history data.

#include "macro/macro_host.h"

#include <optional>

class Table;

MacroRow macroRowOf(const Table& table);
// The row whose ID is `id`, read without moving the table's cursor or posting a pending edit
// (a row being edited reads with its pending values); nullopt when there is none.
std::optional<MacroRow> macroRowWithId(const Table& table, int id);
