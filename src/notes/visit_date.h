#pragma once
// Printing or queueing a note records the visit in the patient's register row: today becomes
// the last visit (and the last complete physical for a physical), without the register's checks.

#include <QString>

class TDataModule1;

// Stamps the current register record with today's date (from Clock): `LastVisit` unless the
// diagnosis pane's category box reads "Other", and `LastCPX` too when it reads "Physical".
// The row is posted with the visit-stamp flag set, so the register's completeness checks are
// skipped, then written to the patient file at once; the flag is cleared on every path.
// A record being inserted is left alone; changes typed into a row being edited are posted
// first with the checks, and a refused post leaves the row unstamped. A failed write is shown
// to the user (error box); it never raises, so the printing that called it goes on.
void SaveVisitDate(TDataModule1& dm, const QString& categoryBoxText);
