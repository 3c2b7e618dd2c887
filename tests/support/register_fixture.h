#pragma once
// A fresh program directory with a scripted prompter and the data module started in it, and
// small builders for the register and the presentation list. Header-only.

#include "platform/dates.h"
#include "store/data_module.h"
#include "support/scripted_prompter.h"
#include "support/temp_program_dir.h"

struct RegisterFixture {
    TempProgramDir dir;
    ScriptedPrompter prompter;
    TDataModule1 dm;

    RegisterFixture() { dm.startUp(); }
    ~RegisterFixture() { dm.shutDown(); }

    // Adds a complete patient (the register refuses incomplete ones); returns its ID.
    int addPatient(const QString& last, const QString& first, const QString& sex = QStringLiteral("F"),
                   const QDate& born = QDate(1970, 5, 1))
    {
        Table& p = dm.kbmTablePatient();
        p.insert();
        p.setValue(QStringLiteral("LastName"), last);
        p.setValue(QStringLiteral("FirstName"), first);
        p.setValue(QStringLiteral("Sex"), sex);
        p.setValue(QStringLiteral("DateOfBirth"), Dates::toDayCount(born));
        p.post();
        return p.value(QStringLiteral("ID")).toInt();
    }
    void addDx(const QString& dx, const QString& category, const QString& macro)
    {
        Table& t = dm.kbmTableDx();
        t.insert();
        t.setValue(QStringLiteral("Dx"), dx);
        t.setValue(QStringLiteral("Category"), category);
        t.setValue(QStringLiteral("Macro"), macro);
        t.post();
    }
    void selectPatient(int id) { dm.kbmTablePatient().locate({QStringLiteral("ID")}, {id}); }
};
