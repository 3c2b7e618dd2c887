/*
 * Builds the modal Edit Insert Menu dialog: a grid of the inserts' menu texts over
 * InsertMenuLogic's table, a navigator row of table commands, and an editor for the current
 * insert's text. The grid selection and the table cursor follow each other, and every move reloads
 * the editor with the current row's text. Each edit in the editor is written back to that row
 * through the logic. Exit, Update Menu and the window's close button all pass through done, which
 * asks about saving while a row is still being edited.
 */
#include "library/edit_insert_menu_form.h"

#include "app/help_topics.h"
#include "app/help_window.h"
#include "app/workspace.h"
#include "library/macro_insertions.h"
#include "library/macro_text_edit.h"
#include "platform/errors.h"
#include "platform/prompter.h"
#include "store/data_module.h"
#include "store/table_model.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
const QString GridHint = QStringLiteral(
    "This text will be displayed\r\non the Insert Menu. When\r\nclicked it will activate \r\nthe insert.");
const QString TextHint =
    QStringLiteral("This text will run like a macro.\r\nLaunch it from the Insert Menu.");

// Stores the CR LF hint as a property; the tooltip gets line feeds and is trimmed at both ends, so
// the trailing space in "activate \r\n" is kept inside the text, not at its end.
void setHint(QWidget* w, const QString& hint)
{
    w->setProperty("hint", hint);
    QString tip = hint;
    tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    w->setToolTip(tip.trimmed());
}

// The grid's one column, `Description`, under the title "Menu Text".
class MenuTextModel : public TableModel
{
public:
    // The grid's single column shows the Description field.
    MenuTextModel(Table* table, QObject* parent) : TableModel(table, {QStringLiteral("Description")}, parent)
    {
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
            return QStringLiteral("Menu Text");
        return TableModel::headerData(section, orientation, role);
    }
};
} // namespace

// Builds the menu bar, grid, navigator, text editor and buttons, then wires them. An error from
// rebuildIndex is shown, and the dialog is still built.
TFormEditInsertMenu::TFormEditInsertMenu(TDataModule1& dm, Workspace& workspace, QWidget* parent)
    : QDialog(parent), m_ws(workspace), m_logic(dm)
{
    setObjectName(QStringLiteral("FormEditInsertMenu"));
    setWindowTitle(QStringLiteral("Edit Insert Menu"));
    setModal(true);
    setSizeGripEnabled(true);
    setProperty("helpContext", HelpContext::WritingMacros);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("InsertsGrid"));
    m_model = new MenuTextModel(&m_logic.inserts(), this);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Here, unlike the presentation list, menu texts are edited in the grid. Any key starts
    // editing, so typing after Insert names the new row.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    setHint(m_grid, GridHint);
    layout->addWidget(m_grid, 2);

    auto* navigator = new QHBoxLayout;
    navigator->setSpacing(1);
    // Each button's text is also the command name that navigate compares, so these strings must
    // match the ones tested there.
    for (const char* name :
         {"First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Post", "Cancel"}) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromLatin1(name));
        b->setObjectName(QStringLiteral("Nav") + QString::fromLatin1(name));
        b->setToolTip(QString::fromLatin1(name));
        // name points to a string literal, so the captured pointer stays valid for the button's
        // life.
        connect(b, &QToolButton::clicked, this, [this, name] { navigate(QString::fromLatin1(name)); });
        navigator->addWidget(b);
        m_navigator << b;
    }
    navigator->addStretch();
    layout->addLayout(navigator);

    auto* label = new QLabel(QStringLiteral("The Insert"), this);
    layout->addWidget(label);
    m_text = new MacroTextEdit(this);
    m_text->setObjectName(QStringLiteral("InsertMemo"));
    setHint(m_text, TextHint);
    label->setBuddy(m_text);
    layout->addWidget(m_text, 3);

    auto* buttons = new QHBoxLayout;
    m_update = new QPushButton(QStringLiteral("&Update Menu"), this);
    m_update->setObjectName(QStringLiteral("BtnUpdateMenu"));
    m_exit = new QPushButton(QStringLiteral("&Exit"), this);
    m_exit->setObjectName(QStringLiteral("BtnExit"));
    m_help = new QPushButton(QStringLiteral("&Help"), this);
    m_help->setObjectName(QStringLiteral("BtnHelp"));
    buttons->addStretch();
    for (QPushButton* b : {m_update, m_exit, m_help}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    QMenu* insert = m_menuBar->addMenu(QStringLiteral("&Insert"));
    insert->setObjectName(QStringLiteral("InsertMenu"));
    m_insertMenu = insert;
    // Each item of the insert editor's menu puts its insertion at the editor's cursor through
    // insertClick.
    fillInsertMenu(*insert, MacroInsertions::insertMenuEditorMenu(),
                   [this](const MacroInsertion& item) { insertClick(item); });
    QMenu* help = m_menuBar->addMenu(QStringLiteral("&Help"));
    connect(help->addAction(QStringLiteral("Help on Macro Functions")), &QAction::triggered, this,
            [] { showHelpTopic(HelpContext::WritingMacros); });
    // F1 anywhere in the dialog opens the same topic as the Help menu.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [] { showHelpTopic(HelpContext::WritingMacros); });

    connect(m_update, &QPushButton::clicked, this, &TFormEditInsertMenu::BtnUpdateMenuClick);
    connect(m_exit, &QPushButton::clicked, this, &TFormEditInsertMenu::BtnExitClick);
    connect(m_help, &QPushButton::clicked, this, &TFormEditInsertMenu::BtnHelpClick);
    connect(m_text, &MacroTextEdit::edited, this, &TFormEditInsertMenu::textEdited);
    // Table cursor to grid: the selection model's signals are blocked so rowChosen does not move
    // the table back. The editor is reloaded even when the row is out of range.
    connect(m_model, &TableModel::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < m_model->rowCount()) {
            const QSignalBlocker block(m_grid->selectionModel());
            m_grid->selectionModel()->setCurrentIndex(
                m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        showCurrentText();
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowChosen(current.row()); });

    try {
        m_logic.rebuildIndex();
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
    resize(520, 560);
}

// Finds a navigator button by its caption; returns null for a name not in the row.
QToolButton* TFormEditInsertMenu::navigatorButton(const QString& name) const
{
    for (QToolButton* b : m_navigator)
        if (b->text() == name)
            return b;
    return nullptr;
}

QAction* TFormEditInsertMenu::insertAction(const QString& caption) const
{
    return insertMenuAction(*m_insertMenu, caption);
}

// On every showing, the editor takes the current user's font and reloads the current row's text.
void TFormEditInsertMenu::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_text->useFontOf(m_ws.currentUser());
    showCurrentText();
}

void TFormEditInsertMenu::showCurrentText()
{
    if (m_showing)
        return;
    // The same text is not loaded again over itself.
    const QString text = m_logic.text();
    if (m_text->toPlainText() == text)
        return;
    // m_showing stops the editor's edited signal from this load being written back by textEdited.
    m_showing = true;
    m_text->load(text);
    m_showing = false;
}

// Writes the editor's whole plain text into the current row through the logic. Loads made by
// showCurrentText are skipped.
void TFormEditInsertMenu::textEdited()
{
    if (m_showing)
        return;
    try {
        m_logic.setText(m_text->toPlainText());
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
}

void TFormEditInsertMenu::rowChosen(int row)
{
    Table& t = m_logic.inserts();
    // Ignores rows out of range, the current row, and any pick while a new row is being inserted,
    // so the unposted insert is not left by a click.
    if (row < 0 || row >= t.rowCount() || row == t.recNo() || t.state() == TableState::Insert)
        return;
    try {
        t.moveTo(row); // an edited row is posted on leaving it
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
    showCurrentText();
}

void TFormEditInsertMenu::navigate(const QString& name)
{
    Table& t = m_logic.inserts();
    try {
        if (name == QLatin1String("First"))
            t.first();
        else if (name == QLatin1String("Prior"))
            t.prior();
        else if (name == QLatin1String("Next"))
            t.next();
        else if (name == QLatin1String("Last"))
            t.last();
        else if (name == QLatin1String("Insert"))
            t.insert();
        else if (name == QLatin1String("Delete"))
            m_logic.deleteCurrent();
        else if (name == QLatin1String("Edit"))
            m_logic.beginEdit();
        else if (name == QLatin1String("Post"))
            m_logic.post();
        else if (name == QLatin1String("Cancel"))
            m_logic.cancel();
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
    // The editor is reloaded after every command, failed ones included, so it shows the row the
    // table is actually on.
    showCurrentText();
    if (name == QLatin1String("Insert"))
        m_grid->setFocus(); // typing names the new insert
}

void TFormEditInsertMenu::insertClick(const MacroInsertion& insertion)
{
    try {
        // The current row must be in editing before text is inserted; when that fails, the
        // editor's text is left unchanged.
        m_logic.beginEdit();
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
        return;
    }
    m_text->insert(insertion);
}

void TFormEditInsertMenu::BtnUpdateMenuClick()
{
    try {
        // Only a successful post emits menuUpdateRequested and closes; a refused post keeps the
        // dialog open.
        if (!m_logic.post())
            return;
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
        return;
    }
    Q_EMIT menuUpdateRequested();
    done(QDialog::Accepted);
}

void TFormEditInsertMenu::BtnExitClick()
{
    // Exit still asks about a row left in editing, through done.
    done(QDialog::Accepted);
}

void TFormEditInsertMenu::BtnHelpClick()
{
    Prompter::current().warning(InsertMenuLogic::helpMessage());
}

// While a row is in editing, asks whether to save it. Yes posts it, and a refused post keeps the
// dialog open; No drops the changes; Cancel or any other answer keeps the dialog open. Errors are
// shown and also keep it open.
void TFormEditInsertMenu::done(int result)
{
    if (m_closing)
        return;
    try {
        if (m_logic.editing()) {
            switch (Prompter::current().message(MessageType::Information, Buttons::YesNoCancel,
                                                InsertMenuLogic::saveQuestion())) {
            case Answer::Yes:
                if (!m_logic.post())
                    return;
                break;
            case Answer::No:
                m_logic.cancel();
                break;
            default:
                return;
            }
        }
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
        return;
    }
    // m_closing makes any call to done made while QDialog::done runs return at once.
    m_closing = true;
    QDialog::done(result);
    m_closing = false;
}

void TFormEditInsertMenu::closeEvent(QCloseEvent* event)
{
    // The close is ignored here and left to done, which closes the dialog itself when allowed, so
    // Cancel in the save question keeps it open.
    event->ignore();
    done(QDialog::Rejected);
}
