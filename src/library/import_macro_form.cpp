/*
 * Builds and runs the Import Macro window, with a source pane over a macro file loaded through
 * MacroImport and a destination pane over the data module's Dx table. Each pane has a category
 * box, a filter check box, a diagnosis list and a macro editor. A table's cursor drives its pane:
 * the model's currentRowChanged calls showSourceRow or showDestinationRow, which move the
 * highlight and reload the editor. A click in a list moves that table's cursor, and editor edits
 * are written back to the current record, with m_showing keeping a row load from counting as an
 * edit. The source file is asked for once the window is shown, and done settles any pending Dx
 * edit and restores the filter.
 */
#include "library/import_macro_form.h"

#include "app/help_topics.h"
#include "app/help_window.h"
#include "app/workspace.h"
#include "library/macro_text_edit.h"
#include "platform/errors.h"
#include "platform/program_dir.h"
#include "platform/prompter.h"
#include "store/data_module.h"
#include "store/table_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// Field names looked up in both the source table and the Dx table.
const QString Dx = QStringLiteral("Dx");
const QString Macro = QStringLiteral("Macro");
const QString Category = QStringLiteral("Category");
// One caption shared by the source and destination filter check boxes.
const QString FilterCaption = QStringLiteral("Filter (off shows Category of Dx)");

// A presentation list: the `Dx` field under the title "Diagnosis", read only.
class DiagnosisColumn : public TableModel
{
public:
    // The model is built over the single field Dx, so the list has exactly one column, section 0.
    DiagnosisColumn(Table* table, QObject* parent) : TableModel(table, {Dx}, parent) {}
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only that one column's display title is replaced; every other header request is answered
        // by TableModel.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
            return QStringLiteral("Diagnosis");
        return TableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // The editable flag is cleared on every cell, so the list cannot edit the table whatever
        // TableModel itself allows.
        return TableModel::flags(index) & ~Qt::ItemIsEditable;
    }
};

// Makes a read-only list that selects one whole row at a time, hides row numbers, uses 17-pixel
// rows and stretches its last column to the view's width.
QTableView* listView(QWidget* parent)
{
    auto* v = new QTableView(parent);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(17);
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

// The box is editable so that a category can be typed, but NoInsert keeps typed text out of the
// item list. The completer matches case-sensitively, and index -1 starts the box with no category
// shown.
QComboBox* categoryBox(const QStringList& categories, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(9);
    if (QCompleter* c = box->completer())
        c->setCaseSensitivity(Qt::CaseSensitive);
    box->addItems(categories);
    box->setCurrentIndex(-1);
    return box;
}

// True while the table holds an unposted change, either in an edited record or in a newly inserted
// one.
bool editing(const Table& t)
{
    return t.state() == TableState::Edit || t.state() == TableState::Insert;
}

// The list's highlighted row follows the table's cursor.
void follow(QTableView* view, TableModel* model)
{
    const int row = model->currentRow();
    // The selection model's signals are blocked so that moving the highlight does not fire the
    // currentRowChanged handlers, which would in turn move the table's cursor.
    const QSignalBlocker block(view->selectionModel());
    // A cursor outside the model's rows, such as -1 on an empty table, clears the highlight
    // instead of selecting a row.
    if (row >= 0 && row < model->rowCount()) {
        const QModelIndex index = model->index(row, 0);
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
        view->scrollTo(index);
    } else {
        view->selectionModel()->clear();
    }
}
} // namespace

TFormImportMacro::TFormImportMacro(TDataModule1& dm, Workspace& workspace, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_ws(workspace), m_import(dm), m_paneLogic(dm)
{
    setObjectName(QStringLiteral("FormImportMacro"));
    setWindowTitle(QStringLiteral("Import Macro"));
    setModal(true);
    setSizeGripEnabled(true);
    setProperty("helpContext", HelpContext::ImportMacros);
    // The category list is read once here and given to both category boxes; afterImport later
    // appends to both.
    const QStringList categories = m_paneLogic.categoryList();

    // Source side.
    m_sourceGroup = new QGroupBox(QStringLiteral("Export Macro From"), this);
    m_sourceGroup->setObjectName(QStringLiteral("SourceGroup"));
    auto* src = new QVBoxLayout(m_sourceGroup);
    m_sourceCategory = categoryBox(categories, m_sourceGroup);
    m_sourceCategory->setObjectName(QStringLiteral("SourceCategory"));
    // The source category box stays disabled until the source filter is checked;
    // sourceFilterClicked switches it on and off.
    m_sourceCategory->setEnabled(false);
    m_sourceFilter = new QCheckBox(FilterCaption, m_sourceGroup);
    m_sourceFilter->setObjectName(QStringLiteral("SourceFilter"));
    m_finder = new QLineEdit(m_sourceGroup);
    m_finder->setObjectName(QStringLiteral("SourceFinder"));
    m_finder->setToolTip(QStringLiteral("Stop typing when choice \nof diagnosis selected."));
    m_sourceList = listView(m_sourceGroup);
    m_sourceList->setObjectName(QStringLiteral("SourceList"));
    m_sourceMacro = new MacroTextEdit(m_sourceGroup);
    m_sourceMacro->setObjectName(QStringLiteral("SourceMacro"));
    src->addWidget(m_sourceCategory);
    src->addWidget(m_sourceFilter);
    src->addWidget(new QLabel(QStringLiteral("Search"), m_sourceGroup));
    src->addWidget(m_finder);
    src->addWidget(m_sourceList, 2);
    src->addWidget(
        new QLabel(QStringLiteral("Source Macro (changes to this will not be kept)"), m_sourceGroup));
    src->addWidget(m_sourceMacro, 3);

    // Destination side: the user's own presentations.
    m_destGroup = new QGroupBox(QStringLiteral("Import Macro To ") + m_dm.macroFileName, this);
    m_destGroup->setObjectName(QStringLiteral("DestinationGroup"));
    auto* dst = new QVBoxLayout(m_destGroup);
    m_destCategory = categoryBox(categories, m_destGroup);
    m_destCategory->setObjectName(QStringLiteral("DestinationCategory"));
    m_destFilter = new QCheckBox(FilterCaption, m_destGroup);
    m_destFilter->setObjectName(QStringLiteral("DestinationFilter"));
    // The destination filter box starts from the Dx table's own filter state, so the window opens
    // showing the table as it already is.
    m_destFilter->setChecked(m_dm.kbmTableDx().filtered());
    m_destFinder = new QLineEdit(m_destGroup);
    // The destination search field is created disabled, and no handler is connected to it.
    m_destFinder->setEnabled(false);
    m_destList = listView(m_destGroup);
    m_destList->setObjectName(QStringLiteral("DestinationList"));
    // The destination list is bound to the data module's own Dx table, so clicking in it moves
    // that table's cursor, not a copy's.
    m_destModel = new DiagnosisColumn(&m_dm.kbmTableDx(), this);
    m_destList->setModel(m_destModel);
    m_destMacro = new MacroTextEdit(m_destGroup);
    m_destMacro->setObjectName(QStringLiteral("DestinationMacro"));
    dst->addWidget(m_destCategory);
    dst->addWidget(m_destFilter);
    dst->addWidget(new QLabel(QStringLiteral("Search"), m_destGroup));
    dst->addWidget(m_destFinder);
    dst->addWidget(m_destList, 2);
    dst->addWidget(
        new QLabel(QStringLiteral("Destination Macro (changes to this will be kept)"), m_destGroup));
    dst->addWidget(m_destMacro, 3);

    m_importAll = new QPushButton(QStringLiteral("Import All Macros"), this);
    m_importSelected = new QPushButton(QStringLiteral("Import Selected Macro"), this);
    m_choose = new QPushButton(QStringLiteral("Choose Source File"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // autoDefault is turned off on every button, so none of them becomes the dialog's default
    // button when it takes focus.
    for (QPushButton* b : {m_importAll, m_importSelected, m_choose, m_close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();

    auto* sides = new QHBoxLayout;
    sides->addWidget(m_sourceGroup);
    sides->addWidget(m_destGroup);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides, 1);
    layout->addLayout(buttons);

    // Both editors use the current user's font, pass their events through eventFilter, and replace
    // the standard context menu with a Cut/Copy/Paste menu.
    for (MacroTextEdit* e : {m_sourceMacro, m_destMacro}) {
        e->useFontOf(m_ws.currentUser());
        e->installEventFilter(this);
        e->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu is rebuilt on the stack at each request and shown modally at the click point,
        // mapped from viewport to screen coordinates.
        connect(e, &QWidget::customContextMenuRequested, this, [e](const QPoint& at) {
            QMenu menu(e);
            QAction* cut = menu.addAction(QStringLiteral("Cut"));
            cut->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
            connect(cut, &QAction::triggered, e, &QPlainTextEdit::cut);
            QAction* copy = menu.addAction(QStringLiteral("Copy"));
            copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
            connect(copy, &QAction::triggered, e, &QPlainTextEdit::copy);
            QAction* paste = menu.addAction(QStringLiteral("Paste"));
            paste->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
            connect(paste, &QAction::triggered, e, &QPlainTextEdit::paste);
            menu.exec(e->viewport()->mapToGlobal(at));
        });
    }

    connect(m_importAll, &QPushButton::clicked, this, &TFormImportMacro::BtnImportAllClick);
    connect(m_importSelected, &QPushButton::clicked, this, &TFormImportMacro::BtnImportSelectedClick);
    connect(m_choose, &QPushButton::clicked, this, &TFormImportMacro::BtnChooseSourceClick);
    // Close goes through the overridden done, so the same post-and-restore steps run as when the
    // dialog is rejected.
    connect(m_close, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(m_sourceCategory, &QComboBox::editTextChanged, this, &TFormImportMacro::sourceCategoryChanged);
    connect(m_sourceFilter, &QCheckBox::toggled, this, &TFormImportMacro::sourceFilterClicked);
    connect(m_destCategory, &QComboBox::editTextChanged, this, &TFormImportMacro::destinationCategoryChanged);
    connect(m_destFilter, &QCheckBox::toggled, this, &TFormImportMacro::destinationFilterClicked);
    // textEdited fires only for typed changes, not programmatic ones; each keystroke passes the
    // text to findSource, and an error is reported without clearing the field.
    connect(m_finder, &QLineEdit::textEdited, this, [this](const QString& text) {
        try {
            m_import.findSource(text);
        } catch (const MedrovaError& e) {
            Prompter::current().error(e.text());
        }
    });
    connect(m_sourceMacro, &MacroTextEdit::edited, this, &TFormImportMacro::sourceMacroEdited);
    connect(m_destMacro, &MacroTextEdit::edited, this, &TFormImportMacro::destinationMacroEdited);
    // When the Dx table's cursor moves, the destination list highlight and the editor are
    // refreshed from it.
    connect(m_destModel, &TableModel::currentRowChanged, this, &TFormImportMacro::showDestinationRow);
    // This is the reverse path, where a click in the list moves the table. It is skipped for an
    // invalid index, for the row the table is already on, and while a new record is being
    // inserted, so a click cannot leave that record.
    connect(m_destList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                Table& t = m_dm.kbmTableDx();
                if (!current.isValid() || current.row() == t.recNo() || t.state() == TableState::Insert)
                    return;
                try {
                    t.moveTo(current.row()); // an edited macro is posted on leaving it
                } catch (const MedrovaError& e) {
                    Prompter::current().error(e.text());
                }
            });
    // The new category is shown with the box's signals blocked, so destinationCategoryChanged does
    // not run and filter again.
    connect(&m_dm, &TDataModule1::importCategoryChanged, this, [this](const QString& category) {
        const QSignalBlocker block(m_destCategory);
        m_destCategory->setEditText(category);
    });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [] { showHelpTopic(HelpContext::ImportMacros); });

    // setEditText is not blocked here, so destinationCategoryChanged runs once with the current
    // presentation's category.
    const Table& dx = m_dm.kbmTableDx();
    if (dx.isActive() && !dx.isEmpty())
        m_destCategory->setEditText(dx.text(Category));
    showDestinationRow();
    resize(900, 640);
}

// The flag is cleared here as well as in done, so it is off whichever way the window ends.
TFormImportMacro::~TFormImportMacro()
{
    m_dm.importDialog = false;
}

void TFormImportMacro::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show starts the opening steps; m_opened stays set for the life of the window.
    if (m_opened)
        return;
    m_opened = true;
    // The questions come once the window is on the screen behind them.
    QTimer::singleShot(0, this, &TFormImportMacro::opening);
}

// What happens when the window opens. It is asked once per opening, not at every activation:
// each message box the opening shows would otherwise open it again.
void TFormImportMacro::opening()
{
    // The group title is set again from macroFileName as it stands when the window opens.
    m_destGroup->setTitle(QStringLiteral("Import Macro To ") + m_dm.macroFileName);
    // The filter state at opening is remembered so that done can restore it after the user toggles
    // the destination filter.
    m_wasFiltered = m_dm.kbmTableDx().filtered();
    m_dm.importDialog = true;
    // The user is told to choose a file first, then the file dialog opens, then the next-step
    // message appears whether or not a file was loaded.
    Prompter::current().information(MacroImport::chooseFirstMessage());
    BtnChooseSourceClick();
    Prompter::current().information(MacroImport::nextMessage());
}

void TFormImportMacro::BtnChooseSourceClick()
{
    FileDialogRequest request;
    request.caption = QStringLiteral("Choose Source Macro File (Default Dx.dxm)");
    request.folder = ProgramDir::path();
    request.fileName = m_lastFile;
    request.filter = QStringLiteral("Macro File (*.dxm)");
    request.defaultSuffix = QStringLiteral("dxm");
    const std::optional<QString> chosen = Prompter::current().openFileName(request);
    // A cancelled file dialog falls back to the last file chosen, so cancelling reloads that file.
    // With no earlier file, the empty name ends the call with nothing changed.
    const QString file = chosen ? *chosen : m_lastFile;
    if (file.isEmpty())
        return;
    // A failed load is reported and leaves m_lastFile, the group title and the attached list as
    // they were.
    try {
        m_import.loadSource(file);
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
        return;
    }
    m_lastFile = file;
    m_sourceGroup->setTitle(QStringLiteral("Export Macro From ") + QFileInfo(file).fileName());
    attachSource();
}

// Rebinds the source list to the table of the newly loaded file. setModel installs a new selection
// model without deleting the old one, so the old one is deleted here and both connections are made
// again on the new model and selection model.
void TFormImportMacro::attachSource()
{
    QItemSelectionModel* old = m_sourceList->selectionModel();
    delete m_sourceModel;
    m_sourceModel = new DiagnosisColumn(m_import.source(), this);
    m_sourceList->setModel(m_sourceModel);
    delete old;
    connect(m_sourceModel, &TableModel::currentRowChanged, this, &TFormImportMacro::showSourceRow);
    connect(m_sourceList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // A click moves the source table's cursor, unless no source is loaded or the table
                // is already on that row.
                Table* t = m_import.source();
                if (!t || !current.isValid() || current.row() == t->recNo())
                    return;
                t->moveTo(current.row());
            });
    // The current check box state and category text are applied to the fresh table before its
    // first row is shown.
    m_import.setSourceFilter(m_sourceFilter->isChecked(), m_sourceCategory->currentText());
    showSourceRow();
}

void TFormImportMacro::showSourceRow()
{
    Table* t = m_import.source();
    // Nothing is shown until a source file has been attached.
    if (!t || !m_sourceModel)
        return;
    follow(m_sourceList, m_sourceModel);
    // any is true when there is a record to show: an active table with rows, or one inserting its
    // first record.
    const bool any = t->isActive() && (!t->isEmpty() || editing(*t));
    // m_showing makes sourceMacroEdited ignore the edited signal that loading the editor may
    // raise.
    m_showing = true;
    // While the record is being edited, the editor is reloaded only when its text differs from the
    // field, so text the user is typing is not reloaded over itself.
    if (!editing(*t) || m_sourceMacro->toPlainText() != t->text(Macro))
        m_sourceMacro->load(any ? t->text(Macro) : QString());
    m_showing = false;
    // The category box follows the record only when the source file has a Category field; the
    // blocker keeps this from filtering again through sourceCategoryChanged.
    if (any && t->fieldIndex(Category) >= 0) {
        const QSignalBlocker block(m_sourceCategory);
        m_sourceCategory->setEditText(t->text(Category));
    }
}

void TFormImportMacro::showDestinationRow()
{
    const Table& t = m_dm.kbmTableDx();
    follow(m_destList, m_destModel);
    // Unlike the source side, the editor is left alone whenever it already holds the record's
    // text, whether or not the record is being edited.
    const bool any = t.isActive() && (!t.isEmpty() || editing(t));
    const QString text = any ? t.text(Macro) : QString();
    if (m_destMacro->toPlainText() == text)
        return;
    m_showing = true;
    m_destMacro->load(text);
    m_showing = false;
}

void TFormImportMacro::sourceCategoryChanged(const QString& text)
{
    // The source table is filtered again at every change of the typed category, together with the
    // current check box state.
    m_import.setSourceFilter(m_sourceFilter->isChecked(), text);
}

void TFormImportMacro::sourceFilterClicked()
{
    const bool on = m_sourceFilter->isChecked();
    m_import.setSourceFilter(on, m_sourceCategory->currentText());
    // The category box is usable only while filtering is on, and the row is shown again to match
    // wherever the table's cursor now is.
    m_sourceCategory->setEnabled(on);
    showSourceRow();
}

void TFormImportMacro::destinationCategoryChanged(const QString& text)
{
    try {
        m_paneLogic.categoryTextChanged(text, m_destFilter->isChecked());
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
    // The row is shown even after a reported error, so the editor matches wherever the table ended
    // up.
    showDestinationRow();
}

void TFormImportMacro::destinationFilterClicked()
{
    try {
        m_paneLogic.setFilter(m_destFilter->isChecked());
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
    // After the filter is switched, the category text is cleared with signals blocked, so clearing
    // it does not filter again through destinationCategoryChanged.
    const QSignalBlocker block(m_destCategory);
    m_destCategory->clearEditText();
    showDestinationRow();
}

void TFormImportMacro::sourceMacroEdited()
{
    Table* t = m_import.source();
    // Nothing is written while a row is being loaded, when no source is loaded, or when the table
    // is empty and not inserting; otherwise an edit is started if needed and the editor's text is
    // stored.
    if (m_showing || !t || (t->isEmpty() && !editing(*t)))
        return;
    if (!editing(*t))
        t->edit();
    t->setValue(Macro, m_sourceMacro->toPlainText());
}

void TFormImportMacro::destinationMacroEdited()
{
    Table& t = m_dm.kbmTableDx();
    if (m_showing || !t.isActive() || (t.isEmpty() && !editing(t)))
        return;
    try {
        if (!editing(t))
            t.edit();
        const QString text = m_destMacro->toPlainText();
        // An emptied editor stores a null value rather than an empty string.
        t.setValue(Macro, text.isEmpty() ? QVariant() : QVariant(text));
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
}

bool TFormImportMacro::eventFilter(QObject* watched, QEvent* event)
{
    // When either editor gains focus, its selection is dropped while the caret stays where it was;
    // the event then continues unchanged.
    if (event->type() == QEvent::FocusIn && (watched == m_sourceMacro || watched == m_destMacro)) {
        auto* e = static_cast<MacroTextEdit*>(watched);
        QTextCursor c = e->textCursor();
        c.clearSelection();
        e->setTextCursor(c);
    }
    return QDialog::eventFilter(watched, event);
}

void TFormImportMacro::BtnImportSelectedClick()
{
    if (!m_import.hasSource()) {
        Prompter::current().information(MacroImport::noSourceMessage());
        return;
    }
    try {
        // A false result from importSelected ends the call with no message and no refresh.
        if (!m_import.importSelected())
            return;
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
        // afterImport also runs after a failure, so the category boxes and the destination row are
        // refreshed either way.
        afterImport();
        return;
    }
    afterImport();
    Prompter::current().information(MacroImport::importedOneMessage());
}

// Same flow as importing one macro, except that the result of importAll is not checked.
void TFormImportMacro::BtnImportAllClick()
{
    if (!m_import.hasSource()) {
        Prompter::current().information(MacroImport::noSourceMessage());
        return;
    }
    try {
        m_import.importAll();
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
        afterImport();
        return;
    }
    afterImport();
    Prompter::current().information(MacroImport::importedAllMessage());
}

void TFormImportMacro::afterImport()
{
    const QStringList added = m_import.addedCategories();
    QStringList fresh;
    for (const QString& name : added)
        if (m_destCategory->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            fresh << name;
    for (QComboBox* box : {m_sourceCategory, m_destCategory}) {
        // Each box's shown text is saved and restored around addItems with signals blocked, so
        // adding items neither changes the text nor triggers filtering.
        const QSignalBlocker block(box);
        const QString shown = box->currentText();
        box->addItems(fresh);
        box->setEditText(shown);
    }
    // The signal is emitted only when at least one new category was added.
    if (!fresh.isEmpty())
        Q_EMIT categoriesAdded(fresh);
    showDestinationRow();
}

void TFormImportMacro::done(int result)
{
    Table& dx = m_dm.kbmTableDx();
    try {
        // A pending Dx edit is posted, or cancelled when post reports failure, so the table is not
        // left in edit state by a normal close.
        if (editing(dx) && !dx.post())
            dx.cancel();
        // m_opened guards the restore because m_wasFiltered is set only at opening; refresh then
        // applies the restored filter.
        if (m_opened && dx.filtered() != m_wasFiltered) {
            dx.setFiltered(m_wasFiltered);
            dx.refresh();
        }
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
    // The flag is cleared and the dialog closes even after a reported error.
    m_dm.importDialog = false;
    QDialog::done(result);
}
