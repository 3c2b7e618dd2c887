/*
 * Reads a macro file into a private Table that becomes the import source, and copies presentations
 * from it into the data module's Dx table. loadSource installs a filter callback that reads
 * m_filterCategory each time it runs. setSourceFilter therefore only updates that member and then
 * switches the filter or refreshes it. Before each copy, append adds the presentation's category
 * to the category table when it is missing. It then cuts the copied values to the destination
 * field sizes.
 */
#include "library/macro_import.h"

#include "platform/errors.h"
#include "store/data_module.h"
#include "store/lzh_container.h"
#include "store/table.h"

#include <QFile>
#include <QFileInfo>

namespace
{
const QString Dx = QStringLiteral("Dx");
const QString Macro = QStringLiteral("Macro");
const QString Category = QStringLiteral("Category");
const QString CategoryField = QStringLiteral("CATEGORY");
} // namespace

std::unique_ptr<Table> readMacroFile(const QString& path)
{
    QFile f(path);
    // The file is opened only to test whether it is compressed; it is closed before the table
    // loads the path by itself.
    if (!f.open(QIODevice::ReadOnly))
        throw MedrovaError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(QFileInfo(path).fileName(), f.errorString()));
    const bool compressed = LzhContainer::isCompressed(f);
    f.close();
    auto table = std::make_unique<Table>(QStringLiteral("Source"));
    table->setMemoCompression(compressed);
    table->loadFromFile(path, compressed ? FileForm::Compressed : FileForm::Plain);
    // Only Dx and Macro are required; Category is optional and is skipped wherever it is absent.
    if (table->fieldIndex(Dx) < 0 || table->fieldIndex(Macro) < 0)
        throw MedrovaError(QStringLiteral("\"%1\" is not a macro file: it has no presentations.")
                               .arg(QFileInfo(path).fileName()));
    // The active index on Dx is what findSource's locate works against.
    table->setIndexDefs({IndexDef::make(QStringLiteral("DXIndex"), Dx, true)});
    table->setActiveIndex(QStringLiteral("DXIndex"));
    if (!table->isEmpty())
        table->first();
    return table;
}

MacroImport::MacroImport(TDataModule1& dm) : m_dm(dm) {}

MacroImport::~MacroImport() = default;

void MacroImport::loadSource(const QString& path)
{
    // The file is read into a local first, so a throw leaves m_source and m_path as they were.
    std::unique_ptr<Table> table = readMacroFile(path);
    const int category = table->fieldIndex(Category);
    // A file without a Category field gives index -1, so the filter hides every row while it is
    // on.
    table->onFilterRecord = [this, category](const Table& t, const Row& row) {
        return category >= 0 && t.rowValue(row, category).toString() == m_filterCategory;
    };
    m_source = std::move(table);
    m_path = path;
}

void MacroImport::setSourceFilter(bool on, const QString& category)
{
    m_filterCategory = category;
    if (!m_source)
        return;
    // Switching the filter applies it. When the filter is already on, refresh re-applies it with
    // the new category. When it stays off, nothing changes.
    if (m_source->filtered() != on)
        m_source->setFiltered(on);
    else if (on)
        m_source->refresh();
    if (!m_source->isEmpty())
        m_source->first();
}

bool MacroImport::findSource(const QString& text)
{
    if (!m_source || m_source->isEmpty() || text.isEmpty())
        return false;
    LocateOptions options;
    options.caseInsensitive = true;
    // Partial and case-insensitive matching: "ab" finds "Abdominal pain".
    options.partialKey = true;
    return m_source->locate({Dx}, {text}, options);
}

void MacroImport::ensureCategory(const QString& category)
{
    // An empty category is never added.
    if (category.isEmpty())
        return;
    Table& cat = m_dm.kbmTableCategory();
    if (!cat.isActive() || cat.fieldIndex(CategoryField) < 0)
        return;
    const int field = cat.fieldIndex(CategoryField);
    // The comparison is exact and case-sensitive, so "cardio" is added even when "Cardio" exists.
    for (int i = 0; i < cat.rowCount(); ++i)
        if (cat.valueAt(i, field).toString() == category)
            return;
    // The category table's current row is the diagnosis list's filter category: it stays.
    const QString current = cat.isEmpty() ? QString() : cat.text(CategoryField);
    cat.insert();
    cat.setValue(CategoryField, category);
    cat.post();
    // Saving writes the new category out at once, before the presentation that needs it is posted.
    cat.save();
    // A null current means the table was empty, so there is no row to return to.
    if (!current.isNull())
        cat.locate({CategoryField}, {current});
    m_added << category;
}

void MacroImport::append(int sourceRow)
{
    Table& src = *m_source;
    Table& dst = m_dm.kbmTableDx();
    // The category is cut to 40 characters before the lookup, so the name added and the name
    // searched for are the same text.
    const QString category = src.fieldIndex(Category) < 0
                                 ? QString()
                                 : src.valueAt(sourceRow, src.fieldIndex(Category)).toString().left(40);
    ensureCategory(category);
    // A pending edit of the destination is posted first, so append does not discard it.
    if (dst.state() == TableState::Edit || dst.state() == TableState::Insert)
        dst.post();
    dst.append();
    for (const QString& name : {Dx, Macro, Category}) {
        const int from = src.fieldIndex(name);
        const int to = dst.fieldIndex(name);
        if (from < 0 || to < 0)
            continue;
        QVariant v = src.valueAt(sourceRow, from);
        // Another program's file may declare longer names than ours holds.
        const int size = dst.fieldDefs()[size_t(to)].size;
        // A size of 0 means no limit, and nulls stay null. With size 40, a 55-character name keeps
        // its first 40 characters.
        if (size > 0 && !v.isNull())
            v = v.toString().left(size);
        dst.setValue(to, v);
    }
    dst.post();
}

bool MacroImport::importSelected()
{
    if (!m_source || m_source->isEmpty())
        return false;
    Table& src = *m_source;
    if (src.state() == TableState::Edit || src.state() == TableState::Insert)
        src.post();
    // The row copied is the one at the source's recNo().
    append(src.recNo());
    return true;
}

int MacroImport::importAll()
{
    if (!m_source || m_source->isEmpty())
        return 0;
    Table& src = *m_source;
    if (src.state() == TableState::Edit || src.state() == TableState::Insert)
        src.post();
    // The returned count is the number of rows handed to append.
    const int count = src.rowCount();
    for (int i = 0; i < count; ++i)
        append(i);
    return count;
}
