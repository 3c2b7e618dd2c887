#pragma once
// The program directory's patient and history tables, read only, for medrova-tool's
// commands that look at one patient. A missing table file reads as no rows.

#include "macro/dry_run.h"

#include <memory>

std::unique_ptr<MacroRowSource> openProgramDirRows();
