/*
 * Holds the fixed table of Insert menu entries, each tying a command to its caption, optional
 * shortcut and the macro text it runs. The list is built once, on the first call, and returned by
 * reference, so every caller shares the same entries in the same order.
 */
#include "macro/insert_entries.h"

const QList<InsertEntry>& builtInInsertEntries()
{
    // The order here is the order in which callers walk the entries, as MacroCommands does when
    // binding commands; only the Default Date entry leaves its macro text empty.
    static const QList<InsertEntry> entries = {
        {Command::InsertAgeSex, QStringLiteral("{Age} {Sex}"), {}, QStringLiteral("{Age} {Sex}")},
        {Command::InsertAllergies, QStringLiteral("Allergies"), {}, QStringLiteral("ALLERGIES: {Allergies}")},
        {Command::InsertChronicMedList, QStringLiteral("Chronic Med List"), QStringLiteral("Ctrl+Alt+M"),
         QStringLiteral("{ListChronicMeds}\n")},
        {Command::InsertDefaultDate, QStringLiteral("Default Date"), QStringLiteral("Ctrl+Alt+T"), {}},
        {Command::InsertFirstLine, QStringLiteral("First Line"), QStringLiteral("Ctrl+Alt+F"),
         QStringLiteral("{HEADER}")},
        {Command::InsertFirstNameProper,
         QStringLiteral("{FirstNameProper}"),
         {},
         QStringLiteral("{FirstNameProper}")},
        {Command::InsertInterval, QStringLiteral("{Interval}"), QStringLiteral("Ctrl+Alt+I"),
         QStringLiteral("{interval}")},
        {Command::InsertPMHx, QStringLiteral("PMHx"), QStringLiteral("Ctrl+Alt+P"),
         QStringLiteral("PMHx: {PMHx}")},
        {Command::InsertPMHxFHxSHx,
         QStringLiteral("PMHx, FHx, SHx"),
         {},
         QStringLiteral("PMHx: {PMHx}\nSHx: {SHx}\nFHx: {FHx}")},
        {Command::InsertSurgHospHx,
         QStringLiteral("Surg-Hosp Hx"),
         {},
         QStringLiteral("SURG Hx and HOSPITALIZATIONS: {PSHxHosp}")},
    };
    return entries;
}
