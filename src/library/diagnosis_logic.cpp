/*
 * Holds the pane and editor rules for diagnoses, working directly on the data module's Dx and
 * category tables. DiagnosisPaneLogic moves through, filters and searches the Dx table, chooses
 * button captions, and drives the add/rename dialog: beginDialog first, then saveDialog or
 * cancelDialog. MacroTextLogic follows the same pattern for the Macro field with begin, then save
 * or release. Both write through postAndKeepPresentation, which finds the posted row again by its
 * Dx, Category and Macro values. A pending edit is cancelled before a new dialog begins or a row
 * is deleted.
 */
#include "library/diagnosis_logic.h"

#include "platform/prompter.h"
#include "store/data_module.h"

namespace
{
const QString kDx = QStringLiteral("Dx");
const QString kMacro = QStringLiteral("Macro");
const QString kCategory = QStringLiteral("Category");
const QString kCategoryField = QStringLiteral("CATEGORY");

bool editing(const Table& t)
{
    return t.state() == TableState::Edit || t.state() == TableState::Insert;
}

// Puts the current row into editing, or starts a new one on an empty list.
void editOrInsert(Table& t)
{
    // A row already being edited or inserted is left alone, so its pending values are kept.
    if (editing(t))
        return;
    if (t.isEmpty())
        t.insert();
    else
        t.edit();
}

} // namespace

bool postAndKeepPresentation(Table& t)
{
    // Read before posting so the cursor can be brought back to the posted row afterwards by
    // locating on all three values; when the post fails nothing is located.
    const QVariantList values = {t.value(kDx), t.value(kCategory), t.value(kMacro)};
    if (!t.post())
        return false;
    t.locate({kDx, kCategory, kMacro}, values);
    return true;
}

DiagnosisPaneLogic::DiagnosisPaneLogic(TDataModule1& dm) : m_dm(dm) {}

Table& DiagnosisPaneLogic::dx() const
{
    return m_dm.kbmTableDx();
}
Table& DiagnosisPaneLogic::categories() const
{
    return m_dm.kbmTableCategory();
}

QString DiagnosisPaneLogic::deleteQuestion(const QString& finderText)
{
    return QStringLiteral("Are you sure you want to delete Dx ") + finderText + QLatin1Char('?');
}

QString DiagnosisPaneLogic::macroButtonCaption() const
{
    const Table& t = dx();
    // No macro is reported while the table is inactive, empty, or the field is null.
    const bool hasMacro = t.isActive() && !t.isEmpty() && !t.isNull(kMacro);
    return hasMacro ? QStringLiteral("Edit Macro") : QStringLiteral("Create Macro");
}

QString DiagnosisPaneLogic::dialogMacroButtonCaption() const
{
    const Table& t = dx();
    // Unlike macroButtonCaption, a row being inserted into an empty table still counts, because
    // editing is checked as well.
    const bool hasMacro = t.isActive() && (editing(t) || !t.isEmpty()) && !t.isNull(kMacro);
    return hasMacro ? QStringLiteral("Save and Edit Macro") : QStringLiteral("Save and Create Macro");
}

QStringList DiagnosisPaneLogic::categoryNames() const
{
    QStringList names;
    Table& cat = categories();
    if (!cat.isActive() || cat.fieldIndex(kCategoryField) < 0)
        return names;
    // Moves the category cursor through every row and leaves it on the last one; categoryList
    // reads the same values by index without moving it.
    for (int i = 0; i < cat.rowCount(); ++i) {
        cat.moveTo(i);
        names << cat.text(kCategoryField);
    }
    return names;
}

QStringList DiagnosisPaneLogic::categoryList() const
{
    QStringList names;
    const Table& cat = categories();
    const int field = cat.isActive() ? cat.fieldIndex(kCategoryField) : -1;
    if (field < 0)
        return names;
    for (int i = 0; i < cat.rowCount(); ++i)
        names << cat.valueAt(i, field).toString();
    return names;
}

QString DiagnosisPaneLogic::currentCategory() const
{
    const Table& cat = categories();
    if (!cat.isActive() || cat.isEmpty() || cat.fieldIndex(kCategoryField) < 0)
        return QString();
    return cat.text(kCategoryField);
}

void DiagnosisPaneLogic::categoryTextChanged(const QString& text, bool filterOn)
{
    Table& cat = categories();
    // An empty text moves nothing in the category table.
    if (cat.isActive() && cat.fieldIndex(kCategoryField) >= 0 && !text.isEmpty())
        cat.locate({kCategoryField}, {text});
    Table& t = dx();
    if (!t.isActive())
        return;
    // A filter that is already on is refreshed so that it applies the newly located category.
    if (filterOn) {
        if (!t.filtered())
            t.setFiltered(true);
        else
            t.refresh();
    } else {
        t.setFiltered(false);
    }
}

void DiagnosisPaneLogic::setFilter(bool on)
{
    Table& t = dx();
    if (!t.isActive())
        return;
    // A pending edit is posted first; when that fails it is discarded, so the filter never changes
    // under an open edit.
    if (editing(t) && !t.post())
        t.cancel();
    // The table keeps its current row across the change when that row is still listed.
    t.setFiltered(on);
    t.refresh();
    if (!t.isEmpty())
        t.moveTo(t.recNo()); // lets the scroll rule update the macro button and category box
}

QString DiagnosisPaneLogic::findPrefix(const QString& text)
{
    Table& t = dx();
    if (!t.isActive() || t.isEmpty() || text.isEmpty())
        return QString();
    // Example: typing "ast" locates a row whose Dx starts with "Ast" in any case and returns that
    // row's full Dx text; no match gives an empty string.
    LocateOptions options;
    options.caseInsensitive = true;
    options.partialKey = true;
    if (!t.locate({kDx}, {text}, options))
        return QString();
    return t.text(kDx);
}

DiagnosisPaneLogic::FinderAction DiagnosisPaneLogic::finderAction(int key, const QString& typed,
                                                                  bool patientFilterOn)
{
    switch (key) {
    case Qt::Key_Up:
        return FinderAction::Prior;
    case Qt::Key_Down:
        return FinderAction::Next;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter hands over to the patient finder only while the patient filter is off.
        return patientFilterOn ? FinderAction::None : FinderAction::ToPatientFinder;
    case Qt::Key_Period:
        return FinderAction::Clear;
    default:
        break;
    }
    // For keys not handled above, a typed "." still clears the finder.
    return typed == QLatin1String(".") ? FinderAction::Clear : FinderAction::None;
}

void DiagnosisPaneLogic::moveNext()
{
    Table& t = dx();
    if (t.isActive() && !t.isEmpty())
        t.next();
}

void DiagnosisPaneLogic::movePrior()
{
    Table& t = dx();
    if (t.isActive() && !t.isEmpty())
        t.prior();
}

DiagnosisPaneLogic::DialogMode DiagnosisPaneLogic::dialogModeForTitle(const QString& title)
{
    // Any title other than the add title means edit mode.
    return title == addTitle() ? DialogMode::Add : DialogMode::Edit;
}

void DiagnosisPaneLogic::beginDialog(DialogMode mode)
{
    Table& t = dx();
    // A pending edit is dropped first; Add then always starts a new row, while Edit edits the
    // current row, or inserts one when the list is empty.
    if (editing(t))
        t.cancel();
    if (mode == DialogMode::Add)
        t.insert();
    else
        editOrInsert(t);
}

QString DiagnosisPaneLogic::editedCategory() const
{
    const Table& t = dx();
    if (!t.isActive() || (!editing(t) && t.isEmpty()))
        return QString();
    return t.text(kCategory);
}

bool DiagnosisPaneLogic::saveDialog(const QString& name, const QString& category)
{
    // Checked before the table is touched, so a refusal starts no edit.
    if (name.isEmpty() || category.isEmpty()) {
        Prompter::current().information(missingNameMessage());
        return false;
    }
    Table& t = dx();
    editOrInsert(t);
    t.setValue(kCategory, category);
    t.setValue(kDx, name);
    return postAndKeepPresentation(t);
}

void DiagnosisPaneLogic::cancelDialog()
{
    Table& t = dx();
    if (editing(t))
        t.cancel();
}

bool DiagnosisPaneLogic::deleteCurrent(const QString& finderText)
{
    // Any answer other than Yes leaves the row untouched.
    if (Prompter::current().message(MessageType::Confirmation, Buttons::YesCancel,
                                    deleteQuestion(finderText)) != Answer::Yes)
        return false;
    Table& t = dx();
    if (editing(t))
        t.cancel();
    // The table is saved only after a successful delete.
    if (!t.deleteRow())
        return false;
    t.save();
    return true;
}

// ---- macro text ------------------------------------------------------------------------

MacroTextLogic::MacroTextLogic(TDataModule1& dm) : m_dm(dm) {}

QString MacroTextLogic::begin()
{
    // The row stays in editing from here until save or release ends it.
    Table& t = m_dm.kbmTableDx();
    editOrInsert(t);
    return t.text(kMacro);
}

bool MacroTextLogic::save(const QString& text)
{
    Table& t = m_dm.kbmTableDx();
    editOrInsert(t);
    t.setValue(kMacro, text);
    return postAndKeepPresentation(t);
}

void MacroTextLogic::release()
{
    // Discards the edit that begin opened without writing the macro text.
    Table& t = m_dm.kbmTableDx();
    if (editing(t))
        t.cancel();
}
