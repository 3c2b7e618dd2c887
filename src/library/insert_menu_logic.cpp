/*
 * Wraps the data module's inserts table: it lists the command captions, reads and writes the
 * current insert's text by putting the table into edit or insert state, and posts, cancels or
 * deletes, rebuilding the index and saving the file after a delete.
 */
#include "library/insert_menu_logic.h"

#include "platform/prompter.h"
#include "store/data_module.h"

namespace
{
const QString Description = QStringLiteral("Description");
const QString AInsert = QStringLiteral("AInsert");
} // namespace

InsertMenuLogic::InsertMenuLogic(TDataModule1& dm) : m_dm(dm) {}

Table& InsertMenuLogic::inserts() const
{
    return m_dm.kbmTableInserts();
}

bool InsertMenuLogic::editing() const
{
    const TableState s = inserts().state();
    return s == TableState::Edit || s == TableState::Insert;
}

void InsertMenuLogic::rebuildIndex()
{
    Table& t = inserts();
    if (!t.isActive())
        return;
    t.setIndexDefs(t.indexDefs());
    t.refresh();
}

QStringList InsertMenuLogic::descriptions() const
{
    QStringList out;
    const Table& t = inserts();
    const int field = t.fieldIndex(Description);
    // An inactive table, or one without a Description field, gives an empty list.
    if (!t.isActive() || field < 0)
        return out;
    for (int i = 0; i < t.rowCount(); ++i)
        out << t.valueAt(i, field).toString();
    return out;
}

void InsertMenuLogic::beginEdit()
{
    Table& t = inserts();
    if (editing())
        return;
    if (t.isEmpty())
        t.insert();
    else
        t.edit();
}

QString InsertMenuLogic::text() const
{
    const Table& t = inserts();
    // An empty table yields no text unless a new insert is being started.
    if (!t.isActive() || (t.isEmpty() && !editing()))
        return QString();
    return t.text(AInsert);
}

void InsertMenuLogic::setText(const QString& text)
{
    beginEdit();
    // An empty string is stored as a null value.
    inserts().setValue(AInsert, text.isEmpty() ? QVariant() : QVariant(text));
}

bool InsertMenuLogic::post()
{
    // With nothing being edited there is nothing to post, and that counts as success.
    return !editing() || inserts().post();
}

void InsertMenuLogic::cancel()
{
    if (editing())
        inserts().cancel();
}

bool InsertMenuLogic::deleteCurrent()
{
    Table& t = inserts();
    // Only a Yes answer goes on. A pending edit is cancelled before the delete, and after a
    // successful delete the file is written compressed under its own name.
    if (Prompter::current().message(MessageType::Confirmation, Buttons::YesNo, deleteQuestion()) !=
        Answer::Yes)
        return false;
    cancel();
    if (!t.deleteRow())
        return false;
    rebuildIndex();
    t.saveToFile(t.fileName(), FileForm::Compressed);
    return true;
}
