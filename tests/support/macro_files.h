#pragma once
// Macro files for tests: a library of presentations written in the table file format, as
// another installation or a colleague would have it. Header-only.

#include "store/data_module.h"

#include <QList>
#include <QString>

struct PresentationRow {
    QString dx, category, macro;
};

inline void writeMacroFile(const QString& path, const QList<PresentationRow>& rows)
{
    Table t(QStringLiteral("Dx"));
    t.setFieldDefs(TDataModule1::dxFields());
    t.createTable();
    for (const PresentationRow& p : rows) {
        t.insert();
        t.setValue(QStringLiteral("Dx"), p.dx);
        t.setValue(QStringLiteral("Category"), p.category);
        t.setValue(QStringLiteral("Macro"), p.macro);
        t.post();
    }
    t.saveToFile(path, FileForm::Plain);
}
