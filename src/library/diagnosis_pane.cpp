/*
 * Builds the "Macros by Presentation" widgets and wires them to DiagnosisPaneLogic, which makes
 * the decisions over the data module's presentation and category tables. The pane's handlers pass
 * each user action to the logic, show any of the program's errors, then refresh the macro button's
 * caption. The table cursor and the grid selection follow each other in both directions: the
 * model's currentRowChanged runs followCursor, which sets the selection with m_syncing raised, and
 * a row the user picks runs gridRowChosen, which moves the table unless m_syncing is set. While
 * detached the grid has no model and the table-following handlers return early.
 */
#include "library/diagnosis_pane.h"

#include "app/help_topics.h"
#include "library/add_dx_dialog.h"
#include "library/edit_macro_form.h"
#include "platform/errors.h"
#include "platform/prompter.h"
#include "store/data_module.h"
#include "store/table_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace
{
// Dynamic property names under which each widget carries its hint text and its help topic.
const char* const HintProperty = "hint";
const char* const HelpProperty = "helpContext";

// Sent through hintRequested whenever the category box gains focus, and stored on the box as its
// hint.
const QString CategoryHint =
    QStringLiteral("Enter only to filter Dx by category or\r\n  assign a category to a diagnosis.");
// Sent when focus leaves the finder or the category box.
const QString IdleHint = QStringLiteral("Hints");

// Hints are kept as written, with CR LF breaks; the tooltip gets plain line feeds.
void setHint(QWidget* w, const QString& hint)
{
    w->setProperty(HintProperty, hint);
    QString tip = hint;
    tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Only the tooltip loses its trailing breaks, and the stored property keeps them; e.g.
    // "a\r\nb\r\n" gives the tooltip "a\nb".
    while (tip.endsWith(QLatin1Char('\n')))
        tip.chop(1);
    w->setToolTip(tip);
}

// The presentation list shows the `Dx` field under the title "Presentation".
class PresentationModel : public TableModel
{
public:
    // Column 0 is the table's Dx field and is the only column.
    PresentationModel(Table* table, QObject* parent) : TableModel(table, {QStringLiteral("Dx")}, parent) {}
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
            return QStringLiteral("Presentation");
        return TableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Cells are never edited in the list; renaming goes through the dialog.
        return TableModel::flags(index) & ~Qt::ItemIsEditable;
    }
};

// Pane command buttons are not auto-default, carry their hint and open the WritingMacros help
// topic.
QPushButton* commandButton(const QString& name, const QString& caption, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    setHint(b, hint);
    b->setProperty(HelpProperty, HelpContext::WritingMacros);
    return b;
}
} // namespace

// Builds the widgets top to bottom and connects them. It then aligns the grid with the table's
// current row and sets the macro caption once, so both are right before any signal arrives.
DiagnosisPane::DiagnosisPane(TDataModule1& dm, QWidget* parent)
    : QGroupBox(QStringLiteral("Macros by Presentation"), parent), m_dm(dm), m_logic(dm)
{
    setObjectName(QStringLiteral("DxGroupBox"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    auto* buttons = new QHBoxLayout;
    m_add = commandButton(QStringLiteral("BtnAddDx"), QStringLiteral("Add"),
                          QStringLiteral("Add a diagnosis"), this);
    m_rename = commandButton(QStringLiteral("BttnEditDx"), QStringLiteral("Rename"),
                             QStringLiteral("Edit Diagnosis or category"), this);
    m_delete = commandButton(QStringLiteral("BtnDelDx"), QStringLiteral("Delete"),
                             QStringLiteral("Remove a diagnosis"), this);
    for (QPushButton* b : {m_add, m_rename, m_delete}) {
        b->setFocusPolicy(Qt::ClickFocus); // not reached by Tab
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    m_filter = new QCheckBox(QStringLiteral("Filter (off shows Category of Dx)"), this);
    m_filter->setObjectName(QStringLiteral("FilterCheckBox"));
    setHint(m_filter, QStringLiteral("Toggle filtering of diagnoses\r\nby category."));
    layout->addWidget(m_filter);

    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("ComboBoxcat"));
    m_category->setEditable(true);
    m_category->setInsertPolicy(QComboBox::NoInsert); // the categories are a fixed list
    m_category->setMaxVisibleItems(9);
    // Completion keeps letter case: a text typed in other case stays as typed and matches nothing.
    if (QCompleter* c = m_category->completer())
        c->setCaseSensitivity(Qt::CaseSensitive);
    // Enabled only while the filter is on (see FilterCheckBoxClick and setDetached).
    m_category->setEnabled(false);
    setHint(m_category, CategoryHint);
    // The event filter reports focus entering and leaving the box as hint changes.
    m_category->installEventFilter(this);
    layout->addWidget(m_category);

    m_finder = new QLineEdit(this);
    m_finder->setObjectName(QStringLiteral("DbFinderDx"));
    setHint(m_finder,
            QStringLiteral(
                "Type to choose presentation.\r\n'.' will clear.\r\nUp & Down keys also change selection."));
    // The event filter clears the finder on focus in, restores the last match on focus out, and
    // routes key presses to finderKey.
    m_finder->installEventFilter(this);
    layout->addWidget(m_finder);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DxDbGrid"));
    // The model reads the data module's presentation table directly, so table moves show up in the
    // grid through its signals.
    m_model = new PresentationModel(&m_dm.kbmTableDx(), this);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(17); // 16-pixel rows and a line
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setTabKeyNavigation(false);
    m_grid->setProperty(HelpProperty, HelpContext::NoteArea);
    setHint(m_grid,
            QStringLiteral(
                "Select a Diagnosis by scrolling\r\nor using the finder edit box \r\njust above this grid."));
    layout->addWidget(m_grid, 1);

    m_createMacro =
        commandButton(QStringLiteral("BtnCreateMacro"), QStringLiteral("Create Macro"),
                      QStringLiteral("Create or edit a macro for \r\nthe selected diagnosis."), this);
    layout->addWidget(m_createMacro);

    // The dialog shares m_logic, so its add and edit steps work on the same rows the pane shows.
    m_dialog = new TFormAddDlg(m_logic, this);

    connect(m_add, &QPushButton::clicked, this, &DiagnosisPane::AddDxClick);
    connect(m_rename, &QPushButton::clicked, this, &DiagnosisPane::BttnEditDxClick);
    connect(m_delete, &QPushButton::clicked, this, &DiagnosisPane::DeleteDxActionExecute);
    connect(m_createMacro, &QPushButton::clicked, this, &DiagnosisPane::BtnCreateMacroClick);
    connect(m_filter, &QCheckBox::toggled, this, &DiagnosisPane::FilterCheckBoxClick);
    connect(m_category, &QComboBox::editTextChanged, this, &DiagnosisPane::ComboBoxCatChange);
    // Choosing an item counts as a change even when the box already shows its text.
    connect(m_category, &QComboBox::activated, this,
            [this](int) { ComboBoxCatChange(m_category->currentText()); });
    // textEdited is raised only by typing, not by the clear() and setText() calls here, so those
    // never start a search.
    connect(m_finder, &QLineEdit::textEdited, this, &DiagnosisPane::DbFinderDxChange);
    // The data module pushes the caption and the category for the presentation that became
    // current.
    connect(&m_dm, &TDataModule1::diagnosisChanged, this, &DiagnosisPane::showDiagnosis);
    connect(&m_dm, &TDataModule1::diagnosisGridRepaint, m_grid->viewport(), qOverload<>(&QWidget::update));
    // Table cursor to grid selection.
    connect(m_model, &TableModel::currentRowChanged, this, &DiagnosisPane::followCursor);
    // Grid selection to table cursor.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &DiagnosisPane::gridRowChosen);
    followCursor();
    m_createMacro->setText(m_logic.macroButtonCaption());
}

DiagnosisPane::~DiagnosisPane() = default;

// Moves the table to the row the user chose in the grid. It does nothing while followCursor is
// setting the selection, while detached, and while the table is not browsing, so a row being
// edited or inserted is not left. It also does nothing when the row is already current, which ends
// the round trip from followCursor.
void DiagnosisPane::gridRowChosen(const QModelIndex& current)
{
    if (m_syncing || m_detached || !current.isValid())
        return;
    Table& t = m_dm.kbmTableDx();
    if (t.state() != TableState::Browse || current.row() == t.recNo())
        return;
    // A row picked in the list is no longer what the finder's text names.
    m_finder->clear();
    m_matched.clear();
    try {
        t.moveTo(current.row());
    } catch (const MedrovaError& e) {
        report(e);
    }
}

void DiagnosisPane::ComboBoxCatAddStrings()
{
    // The box and the dialog get the same list.
    const QStringList names = m_logic.categoryNames();
    {
        // Signals are blocked so that filling and clearing the box does not run ComboBoxCatChange,
        // which could pick a category or re-apply the filter.
        const QSignalBlocker block(m_category);
        m_category->addItems(names);
        // addItems on an empty box selects the first item; index -1 with empty text leaves no
        // category shown.
        m_category->setCurrentIndex(-1);
        m_category->setEditText(QString());
    }
    m_dialog->setCategories(names);
    Table& t = m_dm.kbmTableDx();
    // With the filter off the box shows the current presentation's category, as showDiagnosis
    // does. With the filter on, or with an inactive or empty table, it stays empty.
    if (t.isActive() && !t.isEmpty() && !m_filter->isChecked()) {
        const QSignalBlocker block(m_category);
        m_category->setEditText(t.text(QStringLiteral("Category")));
    }
}

QString DiagnosisPane::categoryText() const
{
    return m_category->currentText();
}

bool DiagnosisPane::filterOn() const
{
    return m_filter->isChecked();
}

void DiagnosisPane::setFilterOn(bool on)
{
    m_filter->setChecked(on);
}

void DiagnosisPane::ComboBoxCatChange(const QString& text)
{
    // Runs for typing and for choosing an item; the logic decides whether the text names a
    // category.
    try {
        m_logic.categoryTextChanged(text, m_filter->isChecked());
    } catch (const MedrovaError& e) {
        report(e);
    }
    // Re-applying the filter can change the current presentation, so the caption is read again.
    m_createMacro->setText(m_logic.macroButtonCaption());
}

void DiagnosisPane::FilterCheckBoxClick()
{
    const bool on = m_filter->isChecked();
    try {
        m_logic.setFilter(on);
    } catch (const MedrovaError& e) {
        report(e);
    }
    // Repainted because the filter changes which rows the table offers.
    m_grid->viewport()->update();
    m_category->setEnabled(on);
    m_createMacro->setText(m_logic.macroButtonCaption());
}

void DiagnosisPane::DbFinderDxChange(const QString& text)
{
    try {
        // On an error the assignment is skipped and m_matched keeps its earlier value.
        m_matched = m_logic.findPrefix(text);
    } catch (const MedrovaError& e) {
        report(e);
    }
}

bool DiagnosisPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_finder) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Each visit to the finder starts a new search from empty text.
            m_finder->clear();
            m_matched.clear();
            Q_EMIT hintRequested(DiagnosisPaneLogic::finderHint());
            break;
        case QEvent::FocusOut:
            // Leaving shows the full matched name: typing "ab" that matched "Abdominal pain"
            // leaves "Abdominal pain" in the box. With no match, the typed text stays.
            if (!m_matched.isNull())
                m_finder->setText(m_matched);
            Q_EMIT hintRequested(IdleHint);
            break;
        case QEvent::KeyPress:
            // True consumes the key; false lets the line edit type it.
            return finderKey(static_cast<QKeyEvent*>(event));
        default:
            break;
        }
    } else if (watched == m_category) {
        if (event->type() == QEvent::FocusIn)
            Q_EMIT hintRequested(CategoryHint);
        else if (event->type() == QEvent::FocusOut)
            Q_EMIT hintRequested(IdleHint);
    }
    // Events not handled above go to the base class filter.
    return QGroupBox::eventFilter(watched, event);
}

// Maps the key with DiagnosisPaneLogic::finderAction and carries it out. Clear, Next and Prior all
// end by emptying the finder and its match, even when the move raised an error; Clear does nothing
// else. ToPatientFinder keeps the finder's text and only emits enterPressed.
bool DiagnosisPane::finderKey(QKeyEvent* event)
{
    // Without a hook, the patient filter counts as off.
    const bool patientFilter = m_patientFilterOn && m_patientFilterOn();
    const auto action = DiagnosisPaneLogic::finderAction(event->key(), event->text(), patientFilter);
    try {
        switch (action) {
        case DiagnosisPaneLogic::FinderAction::None:
            if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                return true; // nothing happens while the patient list is filtered
            // Any other unmapped key is typed into the finder as usual.
            return false;
        case DiagnosisPaneLogic::FinderAction::Clear:
            break;
        case DiagnosisPaneLogic::FinderAction::Next:
            m_logic.moveNext();
            break;
        case DiagnosisPaneLogic::FinderAction::Prior:
            m_logic.movePrior();
            break;
        case DiagnosisPaneLogic::FinderAction::ToPatientFinder:
            Q_EMIT enterPressed();
            return true;
        }
    } catch (const MedrovaError& e) {
        report(e);
    }
    m_finder->clear();
    m_matched.clear();
    return true;
}

void DiagnosisPane::showDiagnosis(const QString& caption, const QString& category)
{
    // While detached the pane does not follow the table, so pushes are ignored; setDetached
    // restores the caption and category on reattaching.
    if (m_detached)
        return;
    m_createMacro->setText(caption);
    if (!m_filter->isChecked()) {
        // Showing a presentation's category is not a choice of category.
        const QSignalBlocker block(m_category);
        m_category->setEditText(category);
    }
}

// Selects and scrolls to the table's current row, or clears the selection when there is none (row
// -1, or past the end). m_syncing is held so that gridRowChosen ignores the selection change this
// makes.
void DiagnosisPane::followCursor()
{
    if (m_detached)
        return;
    const int row = m_model->currentRow();
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex index = m_model->index(row, 0);
        m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        m_grid->scrollTo(index);
    } else {
        m_grid->selectionModel()->clear();
    }
    m_syncing = false;
}

// Runs the modal dialog, whose mode comes from the title. Save or cancel may change or re-sort the
// current row, so the grid is repainted and the caption is read again. When the dialog reports
// that the macro editor was requested, the editor opens next.
void DiagnosisPane::runDialog(const QString& title)
{
    m_dialog->setWindowTitle(title);
    m_dialog->exec();
    m_grid->viewport()->update();
    m_createMacro->setText(m_logic.macroButtonCaption());
    if (m_dialog->macroEditorRequested())
        openMacroEditor();
}

void DiagnosisPane::AddDxClick()
{
    // A new presentation starts with an empty name box.
    m_dialog->nameBox()->clear();
    runDialog(DiagnosisPaneLogic::addTitle());
}

void DiagnosisPane::BttnEditDxClick()
{
    // Keeps how far below the top visible row the current row sits, because the rename can re-sort
    // it. The grid scrolls per item, so the scroll bar value is the top row's index. E.g. top 10
    // and current 14 give offset 4; if the renamed row lands at 30, the value becomes 26. rowAt
    // gives -1 when no row is visible, which counts as 0.
    const int top = m_grid->rowAt(0);
    const int offset = std::max(0, m_model->currentRow() - std::max(top, 0));
    const Table& t = m_dm.kbmTableDx();
    // An inactive or empty table gives an empty name box.
    m_dialog->nameBox()->setText(t.isActive() && !t.isEmpty() ? t.text(QStringLiteral("Dx")) : QString());
    runDialog(DiagnosisPaneLogic::editTitle());
    // The renamed row comes back at the same height in the list.
    followCursor();
    const int row = m_model->currentRow();
    if (row >= 0)
        m_grid->verticalScrollBar()->setValue(std::max(0, row - offset));
}

void DiagnosisPane::DeleteDxActionExecute()
{
    try {
        // The finder is cleared only when a row was actually deleted; a No answer or an error
        // keeps its text.
        if (m_logic.deleteCurrent(m_finder->text())) {
            m_finder->clear();
            m_matched.clear();
        }
    } catch (const MedrovaError& e) {
        report(e);
    }
    m_createMacro->setText(m_logic.macroButtonCaption());
}

void DiagnosisPane::BtnCreateMacroClick()
{
    openMacroEditor();
}

void DiagnosisPane::openMacroEditor()
{
    if (!m_editor || m_detached)
        return;
    // The finder waits while the macro is written: it would move the list under the editor.
    m_finder->setEnabled(false);
    m_editor->exec();
    m_finder->setEnabled(true);
    // A save can turn "Create Macro" into "Edit Macro", so the caption is read again after the
    // editor closes.
    m_grid->viewport()->update();
    m_createMacro->setText(m_logic.macroButtonCaption());
}

void DiagnosisPane::setDetached(bool detached)
{
    if (m_detached == detached)
        return;
    m_detached = detached;
    // The view makes a selection model for each model it is given; the old one goes.
    QItemSelectionModel* old = m_grid->selectionModel();
    // With no model the grid shows no rows, and its selection can no longer move the table.
    m_grid->setModel(detached ? nullptr : m_model);
    delete old;
    if (!detached) {
        // The new selection model has no connections yet, so the link to gridRowChosen is made
        // again.
        connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &DiagnosisPane::gridRowChosen);
        // followCursor and showDiagnosis ignored the table while detached, so the selection,
        // caption and category box are rebuilt now.
        followCursor();
        m_createMacro->setText(m_logic.macroButtonCaption());
        Table& t = m_dm.kbmTableDx();
        if (t.isActive() && !t.isEmpty() && !m_filter->isChecked()) {
            const QSignalBlocker block(m_category);
            m_category->setEditText(t.text(QStringLiteral("Category")));
        }
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_add, m_rename, m_delete, m_filter, m_finder, m_createMacro})
        w->setEnabled(!detached);
    // The category box stays tied to the filter switch, as in FilterCheckBoxClick.
    m_category->setEnabled(!detached && m_filter->isChecked());
}

void DiagnosisPane::addCategories(const QStringList& names)
{
    for (const QString& name : names) {
        // The check is exact and case-sensitive, so "Cardiac" and "cardiac" get separate entries
        // and a name already listed is not added again.
        if (m_category->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            const QSignalBlocker block(m_category);
            // addItem into an empty box selects the new item and replaces the text. Restoring the
            // text with signals blocked keeps what the user sees and leaves the current category
            // unchanged.
            const QString shown = m_category->currentText();
            m_category->addItem(name);
            m_category->setEditText(shown);
        }
    }
    // The dialog gets the whole list read again from the category table, without moving its
    // current row.
    m_dialog->setCategories(m_logic.categoryList());
}

// Shows the program's error text; any other exception shows its what() text decoded in the local
// 8-bit encoding.
void DiagnosisPane::report(const std::exception& e)
{
    const auto* m = dynamic_cast<const MedrovaError*>(&e);
    Prompter::current().error(m ? m->text() : QString::fromLocal8Bit(e.what()));
}
