/*
 * Builds a non-modal dialog that shows and edits one patient's history, family and social notes,
 * smoker and flu flags, and preventive-care dates, and sends every edit to a PatientRecord.
 * Opening runs MenuEditPtDataClick: it picks a patient, opens the record, loads each widget, and
 * then shows the dialog. The user's edits go through textEdited, dateEntered or write into
 * m_record. The record's valueChanged signal calls showValue, which puts the value back on screen,
 * and m_loading keeps that refresh from counting as a new edit. m_current holds the last focused
 * text field, and the Insert commands and the pop-up menu act on it. Save, Cancel and reject all
 * end in closeForm. That finishes the dialog, and the finished handler saves the window placement
 * and emits openChanged(false).
 */
#include "record/patient_data_form.h"

#include "app/settings_store.h"
#include "app/window_placement_widget.h"
#include "app/workspace.h"
#include "macro/macro_commands.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/prompter.h"
#include "platform/safe_paste.h"
#include "platform/spelling.h"
#include "record/date_box.h"
#include "record/history_template_form.h"
#include "record/record_form_rules.h"
#include "record/record_windows.h"
#include "store/data_module.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace
{
// Decides which widget buildFields creates for an entry, and therefore which kind of value the
// record stores for that field.
enum class Kind { Text, Check, Date };
struct FormField {
    const char* label;
    const char* field;
    Kind kind;
    // Height of a text field, in lines of the Arial 11 metrics used in buildFields; ignored for
    // check boxes and dates.
    int lines; // text fields
};
// In tab order; the labels are the program's own, double blanks included.
constexpr FormField Fields[] = {
    {"Family History", "FHx", Kind::Text, 3},
    {"Smoker", "Smoker", Kind::Check, 0},
    {"Social History", "SHx", Kind::Text, 3},
    {"Past Medical History", "PMHx", Kind::Text, 5},
    {"Allergies", "Allergies", Kind::Text, 2},
    {"Hospitalizations and Surgeries", "Diagnosies", Kind::Text, 3},
    {"Chronic Medication List (one medicaiton per line) ", "MedList", Kind::Text, 5},
    {"Last  Visit", "LastVisit", Kind::Date, 0},
    {"Last  CPX", "LastCPX", Kind::Date, 0},
    {"Last  Hemoccult", "HemoccultDate", Kind::Date, 0},
    {"Last  PAP", "PAPDate", Kind::Date, 0},
    {"Last  Pneumovax", "PneumovaxDate", Kind::Date, 0},
    {"Last  dT", "TetanusDate", Kind::Date, 0},
    {"Last Flu Vaccine", "FluDate", Kind::Date, 0},
    {"Indicated Annually", "FluIndicated", Kind::Check, 0},
    {"Last  Digital RE", "DigitalRectalDate", Kind::Date, 0},
    {"FFS/Colonoscopy", "FFSDate", Kind::Date, 0},
    {"Last  Mammogram", "LastMam", Kind::Date, 0},
};
// Date fields that FormActivate hides, label and box together, when RecordForm::hidesFemaleDates
// says so for the patient's sex; each name must also appear in Fields.
const char* const FemaleOnly[] = {"PAPDate", "LastMam"};
// The quotes are part of each caption. The same string is the menu text, the argument insertText
// receives and the text insertAction matches, and RecordForm::insertionText derives the inserted
// words from it.
const char* const Insertions[] = {"\"NKDA\"", "\"None\"", "\"Remarkable for\"", "\"Unremarkable\""};
// Fixed pixel width of every text field; the height comes from the entry's line count.
constexpr int TextFieldWidth = 430;

// Warning shown when setValue had to cut a value down to the field's maxLength.
QString tooLong(int limit)
{
    return QStringLiteral("This field holds at most %1 characters; the text beyond them was not kept.")
        .arg(limit);
}
} // namespace

// The order of the calls matters. buildMenus must run first because buildFields hands m_menuBar to
// the layout. layout() only exists once buildFields has made the outer layout. The placement is
// restored after adjustSize, so it starts from the fixed size.
TFormPtData::TFormPtData(Workspace& workspace, TDataModule1& dm, MacroCommands& macros, QWidget* mainWindow)
    : QDialog(mainWindow), m_ws(workspace), m_dm(dm), m_macros(macros), m_record(dm)
{
    setObjectName(QStringLiteral("FormPtData"));
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    buildMenus();
    buildFields();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    WindowPlacementWidget::restore(this, placementSection(), true);

    // Every setValue on the record refreshes that field's widget, whether the change comes from
    // this form, the history utility or a macro paste.
    connect(&m_record, &PatientRecord::valueChanged, this, &TFormPtData::showValue);
    // While the workspace is busy, Insert Medical Problems is disabled. When the work ends, any
    // run started here is over, so closeForm has nothing to stop.
    connect(&m_ws, &Workspace::busyChanged, this, [this](bool running) {
        m_medicalProblems->setEnabled(!running);
        if (!running)
            m_fieldRun = false;
    });
    // Runs however the dialog finishes. Clearing m_current keeps later Insert commands from acting
    // on a field of the closed form.
    connect(this, &QDialog::finished, this, [this] {
        WindowPlacementWidget::save(this, placementSection());
        m_current = nullptr;
        Q_EMIT openChanged(false);
    });
}

TFormPtData::~TFormPtData() = default;

void TFormPtData::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    QMenu* edit = m_menuBar->addMenu(QStringLiteral("&Edit"));
    // Each acts on the focused text field or date box, and does nothing elsewhere.
    const auto onFocused = [this](auto text, auto line) {
        return [this, text, line] {
            // Text edits count only when they are this form's fields; line edits count only when
            // they sit inside a DateBox. The focus widget at the moment of triggering picks the
            // target.
            QWidget* w = focusWidget();
            if (auto* t = qobject_cast<QTextEdit*>(w); t && m_textFields.contains(t))
                (t->*text)();
            else if (auto* l = qobject_cast<QLineEdit*>(w); l && qobject_cast<DateBox*>(l->parentWidget()))
                (l->*line)();
        };
    };
    edit->addAction(QStringLiteral("Cut"), QKeySequence(QStringLiteral("Ctrl+X")), this,
                    onFocused(&QTextEdit::cut, &QLineEdit::cut));
    edit->addAction(QStringLiteral("Copy"), QKeySequence(QStringLiteral("Ctrl+C")), this,
                    onFocused(&QTextEdit::copy, &QLineEdit::copy));
    edit->addAction(QStringLiteral("Paste"), QKeySequence(QStringLiteral("Ctrl+V")), this,
                    onFocused(&QTextEdit::paste, &QLineEdit::paste));
    edit->addAction(QStringLiteral("Undo    "), QKeySequence(QStringLiteral("Ctrl+Z")), this,
                    onFocused(&QTextEdit::undo, &QLineEdit::undo));

    QMenu* insert = m_menuBar->addMenu(QStringLiteral("Insert"));
    // Each caption becomes one QAction kept in m_insertions. The pop-up's Insert Text submenu adds
    // these same objects, so both menus trigger the same insertText call.
    for (const char* caption : Insertions) {
        const QString text = QString::fromLatin1(caption);
        QAction* a = insert->addAction(text);
        connect(a, &QAction::triggered, this, [this, text] { insertText(text); });
        m_insertions << a;
    }
    insert->addSeparator();
    insert->addAction(QStringLiteral("Family History Template"), this,
                      &TFormPtData::FamilyHistoryTemplateClick);
    // Kept so the busyChanged handler can disable it while a run is going.
    m_medicalProblems = insert->addAction(QStringLiteral("Insert Medical Problems"), this,
                                          &TFormPtData::InsertMedicalProblemsClick);
    insert->addAction(QStringLiteral("History Utiltity"), this, &TFormPtData::HistoryUtilityClick);

    // The text fields' pop-up menu; it acts on the field it was opened on, which has the focus.
    m_fieldMenu = new QMenu(this);
    // These act on m_current, which the pop-up handler sets before showing the menu. The QPointer
    // is null once the field is gone, and then the action does nothing.
    const auto onCurrent = [this](void (QTextEdit::*op)()) {
        return [this, op] {
            if (m_current)
                (m_current->*op)();
        };
    };
    m_fieldMenu->addAction(QStringLiteral("Cu&t"), this, onCurrent(&QTextEdit::cut));
    m_fieldMenu->addAction(QStringLiteral("&Copy"), this, onCurrent(&QTextEdit::copy));
    m_fieldMenu->addAction(QStringLiteral("&Paste"), this, onCurrent(&QTextEdit::paste));
    m_fieldMenu->addAction(QStringLiteral("Undo"), this, onCurrent(&QTextEdit::undo));
    m_fieldMenu->addSeparator();
    QMenu* insertText = m_fieldMenu->addMenu(QStringLiteral("Insert Text"));
    insertText->addActions(m_insertions);
}

void TFormPtData::buildFields()
{
    // Becomes the dialog's own layout, which the constructor later fixes in size. Text fields
    // stack in the left column; dates form a grid on the right, with the exit buttons at the
    // bottom.
    auto* outer = new QVBoxLayout(this);
    outer->setMenuBar(m_menuBar);
    auto* body = new QHBoxLayout;
    outer->addLayout(body);
    auto* left = new QVBoxLayout;
    auto* right = new QGridLayout;
    body->addLayout(left);
    body->addSpacing(12);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addLayout(right);
    rightColumn->addStretch(1);
    body->addLayout(rightColumn);

    // Heights come from a fixed font, so later font changes in FormActivate do not resize the
    // fields. With a line spacing of 17 pixels, a 3-line field is 17×3+12 = 63 pixels high.
    const QFontMetrics metrics(QFont(QStringLiteral("Arial"), 11));
    // Chains the tab order in the order of Fields.
    QWidget* previous = nullptr;
    // Next free grid row. Each date takes one row, and FluIndicated takes a row of its own in
    // column 1, right under Last Flu Vaccine.
    int dateRow = 0;
    for (const FormField& entry : Fields) {
        const QString field = QString::fromLatin1(entry.field);
        const QString caption = QString::fromLatin1(entry.label);
        QWidget* editor = nullptr;
        switch (entry.kind) {
        case Kind::Text: {
            auto* label = new QLabel(caption, this);
            label->setTextFormat(Qt::PlainText);
            QTextEdit* text = new SafePaste<QTextEdit>(this);
            text->setAcceptRichText(false);
            text->setTabChangesFocus(true);
            text->setFixedSize(TextFieldWidth, metrics.lineSpacing() * entry.lines + 12);
            // Only PMHx always shows its scroll bar.
            text->setVerticalScrollBarPolicy(field == QLatin1String("PMHx") ? Qt::ScrollBarAlwaysOn
                                                                            : Qt::ScrollBarAsNeeded);
            text->setContextMenuPolicy(Qt::CustomContextMenu);
            // Lets eventFilter see this field gain focus, so it can start editing the record row.
            text->installEventFilter(this);
            Spelling::attach(text); // live marking of misspelt words, when a checker is installed
            // setPlainText in showValue also fires this signal; textEdited returns early while
            // m_loading is set.
            connect(text, &QTextEdit::textChanged, this, [this, field] { textEdited(field); });
            // The field gets focus and becomes m_current before the menu is built, so the shared
            // actions act on it. A fresh menu is built each time: spelling suggestions first, then
            // m_fieldMenu's actions, which m_fieldMenu keeps owning after the local menu is
            // destroyed.
            connect(text, &QWidget::customContextMenuRequested, this, [this, text](const QPoint& at) {
                text->setFocus(Qt::PopupFocusReason);
                m_current = text;
                // A misspelt word under the pointer offers its suggestions first.
                QMenu menu(this);
                Spelling::addSuggestions(&menu, text, at);
                menu.addActions(m_fieldMenu->actions());
                menu.exec(text->viewport()->mapToGlobal(at));
            });
            label->setBuddy(text);
            // Smoker comes just before SHx in Fields, so its check box is already in m_editors
            // when this row is built.
            if (field == QLatin1String("SHx")) {
                // The smoker box sits beside the social history's label.
                auto* row = new QHBoxLayout;
                row->addWidget(label);
                row->addStretch(1);
                row->addWidget(m_editors.value(QStringLiteral("Smoker")));
                left->addLayout(row);
            } else {
                left->addWidget(label);
            }
            left->addWidget(text);
            m_labels.insert(field, label);
            m_textFields << text;
            editor = text;
            break;
        }
        case Kind::Check: {
            auto* box = new QCheckBox(caption, this);
            // clicked fires only on user action, not on setChecked, so loading a value never
            // writes it back.
            connect(box, &QCheckBox::clicked, this, [this, field](bool on) { write(field, on); });
            if (field == QLatin1String("FluIndicated"))
                right->addWidget(box, dateRow++, 1);
            editor = box;
            break;
        }
        case Kind::Date: {
            auto* label = new QLabel(caption, this);
            label->setTextFormat(Qt::PlainText);
            auto* box = new DateBox(this);
            label->setBuddy(box);
            // The date is written only when the box reports an entry; see dateEntered.
            connect(box, &DateBox::dateEntered, this, [this, field] { dateEntered(field); });
            right->addWidget(label, dateRow, 0);
            right->addWidget(box, dateRow++, 1);
            m_labels.insert(field, label);
            editor = box;
            break;
        }
        }
        // Field names double as object names, and m_editors is the lookup from field to widget;
        // fieldOf does the reverse.
        editor->setObjectName(field);
        m_editors.insert(field, editor);
        // A date box hands its focus to its line edit.
        QWidget* target = editor->focusProxy() ? editor->focusProxy() : editor;
        // For a date box, the tab order uses its focus proxy, so Tab lands in the line edit.
        if (previous)
            setTabOrder(previous, target);
        previous = target;
    }

    const RecordWindows::ExitButtons buttons =
        RecordWindows::exitButtons(this, QStringLiteral("&Save and Exit"));
    m_save = buttons.save;
    m_cancel = buttons.cancel;
    connect(m_save, &QPushButton::clicked, this, &TFormPtData::SaveAndExitClick);
    connect(m_cancel, &QPushButton::clicked, this, &TFormPtData::CancelAndExitClick);
    setTabOrder(previous, m_save);
    setTabOrder(m_save, m_cancel);
    // Added after the stretch, so the buttons sit at the bottom of the right column.
    rightColumn->addLayout(buttons.row);
}

QList<QTextEdit*> TFormPtData::textFields() const
{
    return m_textFields;
}

QTextEdit* TFormPtData::currentField() const
{
    return m_current;
}

// A field of another kind, or an unknown name, gives null because the cast fails.
QTextEdit* TFormPtData::textField(const QString& field) const
{
    return qobject_cast<QTextEdit*>(m_editors.value(field));
}

DateBox* TFormPtData::dateBox(const QString& field) const
{
    return qobject_cast<DateBox*>(m_editors.value(field));
}

QCheckBox* TFormPtData::checkBox(const QString& field) const
{
    return qobject_cast<QCheckBox*>(m_editors.value(field));
}

QLabel* TFormPtData::labelOf(const QString& field) const
{
    return m_labels.value(field);
}

QAction* TFormPtData::insertAction(const QString& caption) const
{
    // Compares the full caption, quotes included, such as "\"NKDA\"".
    for (QAction* a : m_insertions)
        if (a->text() == caption)
            return a;
    return nullptr;
}

QString TFormPtData::fieldOf(const QObject* widget) const
{
    // Linear scan of m_editors; returns an empty string for a widget that is not a field editor.
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it)
        if (it.value() == widget)
            return it.key();
    return QString();
}

bool TFormPtData::MenuEditPtDataClick()
{
    // Already open: brings it to the front without reloading or changing patient.
    if (isVisible()) {
        raise();
        activateWindow();
        return true;
    }
    const auto id = RecordWindows::patientToOpen(m_dm);
    if (!id)
        return false;
    // Emitted before the record opens, so the main window fixes the selected patient during the
    // open; taken back if the open fails.
    Q_EMIT openChanged(true);
    if (!RecordWindows::open(m_record, m_dm, *id)) {
        Q_EMIT openChanged(false);
        return false;
    }
    // Reads the name from the patient table's current row.
    const Table& patients = m_dm.kbmTablePatient();
    setWindowTitle(RecordForm::windowTitle(patients.text(QStringLiteral("FirstName")),
                                           patients.text(QStringLiteral("LastName"))));
    // Cleared so that no Insert command acts on a field from the previous patient before a field
    // gets focus.
    m_current = nullptr;
    loadFields();
    FormActivate();
    show();
    raise();
    activateWindow();
    textField(QStringLiteral("FHx"))->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TFormPtData::openAt(const QString& field)
{
    if (!MenuEditPtDataClick())
        return false;
    // A hidden female-only date is not focused; the form still opens and openAt still returns
    // true.
    if (QWidget* w = m_editors.value(field); w && w->isVisibleTo(this)) {
        w->setFocus(Qt::OtherFocusReason);
        if (DateBox* box = dateBox(field))
            box->lineEdit()->selectAll(); // the new date replaces the old one
    }
    return true;
}

// Runs on each open and on each activation, so changes to the user's font settings show up the
// next time the form is activated. The defaults are Arial and "12", and the size string goes
// through RecordForm::textFieldFontSize.
void TFormPtData::FormActivate()
{
    const bool hide = RecordForm::hidesFemaleDates(m_record.text(QStringLiteral("Sex")));
    for (const char* f : FemaleOnly) {
        const QString field = QString::fromLatin1(f);
        m_labels.value(field)->setVisible(!hide);
        m_editors.value(field)->setVisible(!hide);
    }
    const QString user = m_ws.currentUser();
    QFont font(IniReadText(user, QStringLiteral("FontName"), QStringLiteral("Arial")));
    font.setPointSize(
        RecordForm::textFieldFontSize(IniReadText(user, QStringLiteral("FontSize"), QStringLiteral("12"))));
    for (QTextEdit* t : m_textFields)
        t->setFont(font);
}

void TFormPtData::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Only when the dialog becomes the active window while shown.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        FormActivate();
}

// Hash order is arbitrary, which is fine because each field loads on its own.
void TFormPtData::loadFields()
{
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it)
        showValue(it.key());
}

void TFormPtData::showValue(const QString& field)
{
    QWidget* w = m_editors.value(field);
    if (!w)
        return;
    // Covers the widget signals that the changes below can fire, so they are not taken as user
    // edits.
    m_loading = true;
    if (auto* text = qobject_cast<QTextEdit*>(w)) {
        const QString shown = RecordForm::shownText(m_record.text(field));
        // The text is replaced only when it differs. Typing "a" writes the value, valueChanged
        // comes back here, the stored text shows the same, and the cursor stays where the user is
        // typing.
        if (text->toPlainText() != shown) {
            text->setPlainText(shown);
            text->moveCursor(QTextCursor::End);
        }
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
        box->setChecked(m_record.flag(field));
    } else if (auto* date = qobject_cast<DateBox*>(w)) {
        date->setDate(m_record.date(field));
    }
    m_loading = false;
}

bool TFormPtData::eventFilter(QObject* watched, QEvent* event)
{
    // Focus puts the field's row, patient or history per rowOf, into edit mode. If that fails, the
    // error is shown but focus still moves, and the event is always passed on.
    if (event->type() == QEvent::FocusIn && isVisible()) {
        if (auto* text = qobject_cast<QTextEdit*>(watched); text && m_textFields.contains(text)) {
            m_current = text;
            try {
                m_record.edit(PatientRecord::rowOf(fieldOf(text)));
            } catch (const MedrovaError& e) {
                Prompter::current().error(e.text());
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormPtData::textEdited(const QString& field)
{
    // Ignores changes made while loading or while the form is hidden.
    if (m_loading || !isVisible())
        return;
    QTextEdit* text = textField(field);
    const int limit = m_record.maxLength(field);
    // The length is measured in stored form (RecordForm::storedText), which is what maxLength
    // limits.
    if (limit > 0 && RecordForm::storedText(text->toPlainText()).size() > limit) {
        // What was just typed or pasted beyond the field's size is taken back.
        m_loading = true;
        QTextCursor c = text->textCursor();
        // Deletes backwards from the cursor first, removing what was just typed or pasted. Limit
        // 10, "abcdefgh" with the cursor at the end, paste "xyz": 11 characters, so "z" goes. Text
        // after the cursor goes only when the cursor reaches the start.
        while (RecordForm::storedText(text->toPlainText()).size() > limit && c.position() > 0)
            c.deletePreviousChar();
        while (RecordForm::storedText(text->toPlainText()).size() > limit)
            c.deleteChar();
        text->setTextCursor(c);
        m_loading = false;
        QApplication::beep();
    }
    // Even after trimming, the trimmed text is written.
    write(field, RecordForm::storedText(text->toPlainText()));
}

void TFormPtData::dateEntered(const QString& field)
{
    if (m_loading || !isVisible())
        return;
    try {
        // Today's date is passed so the record can correct a two-digit century.
        m_record.enterDate(field, dateBox(field)->date(), Clock::current().today());
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
}

bool TFormPtData::write(const QString& field, const QVariant& value)
{
    try {
        // A false result means the value was shortened to maxLength and partly kept.
        if (!m_record.setValue(field, value))
            Prompter::current().warning(tooLong(m_record.maxLength(field)));
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
        // Puts the record's value back into the widget, since the write did not take.
        showValue(field);
        return false;
    }
    return true;
}

void TFormPtData::insertText(const QString& caption)
{
    QTextEdit* text = m_current;
    // Does nothing unless the last text field still has the focus.
    if (!text || focusWidget() != text)
        return;
    const QString field = fieldOf(text);
    // Builds the new value from the stored text, not the widget's. The widget then follows through
    // valueChanged, and showValue moves its cursor to the end.
    write(field, RecordForm::withInsertion(m_record.text(field), RecordForm::insertionText(caption)));
}

void TFormPtData::FamilyHistoryTemplateClick()
{
    const QString field = QStringLiteral("FHx");
    QTextEdit* text = textField(field);
    text->setFocus(Qt::OtherFocusReason);
    m_current = text;
    // Always appends the template to the end of FHx.
    write(field, m_record.text(field) + RecordForm::familyHistoryTemplate());
}

void TFormPtData::InsertMedicalProblemsClick()
{
    QTextEdit* text = m_current;
    // Skipped while any macro runs; the action is also disabled while the workspace is busy.
    if (!text || m_ws.macroRunning())
        return;
    const QString field = fieldOf(text);
    const QString shown = text->toPlainText();
    // The split is taken now, so text typed in the field during the run is replaced when the paste
    // arrives.
    const int at = text->textCursor().position();
    const QString before = shown.left(at);
    const QString after = shown.mid(at);
    // Remembers whether a run was started, so closeForm can stop it if the form closes first.
    m_fieldRun = m_macros.runIntoField(QStringLiteral("{PMHx}"), m_record.patientId(),
                                       [this, field, before, after](const QString& pasted) {
                                           return pasteIntoField(field, before + pasted + after);
                                       });
}

bool TFormPtData::pasteIntoField(const QString& field, const QString& text)
{
    // Returning false when the form is closed tells the run that the paste did not happen.
    if (!isVisible())
        return false;
    try {
        if (!m_record.setValue(field, RecordForm::storedText(text)))
            Prompter::current().warning(tooLong(m_record.maxLength(field)));
    } catch (const MedrovaError&) {
        return false; // the run says the paste failed and keeps its list
    }
    // The text is in the field; a file that cannot be written is told, and written again by
    // the next save.
    try {
        // The history row is always posted, and the patient row is posted as well when the field
        // belongs there.
        m_record.post(PatientRecord::Row::History);
        if (PatientRecord::rowOf(field) == PatientRecord::Row::Patient)
            m_record.post(PatientRecord::Row::Patient);
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
    return true;
}

void TFormPtData::HistoryUtilityClick()
{
    // Modal on top of this form; a rejected dialog changes nothing.
    TFormPtHistoryTemplate dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The new social and medical histories are computed from the answers, the patient's sex and
    // the current stored text. The smoker and flu flags change only when the transfer supplies
    // them.
    const auto t = HistoryTemplate::transfer(dialog.answers(), m_record.text(QStringLiteral("Sex")),
                                             m_record.text(QStringLiteral("SHx")),
                                             m_record.text(QStringLiteral("PMHx")));
    try {
        // Puts the history row into edit mode before the values are set, and posts it once all are
        // set.
        m_record.edit(PatientRecord::Row::History);
        if (!m_record.setValue(QStringLiteral("SHx"), t.socialHistory))
            Prompter::current().warning(tooLong(m_record.maxLength(QStringLiteral("SHx"))));
        m_record.setValue(QStringLiteral("PMHx"), t.pastMedicalHistory);
        if (t.smoker)
            m_record.setValue(QStringLiteral("Smoker"), *t.smoker);
        if (t.fluIndicated)
            m_record.setValue(QStringLiteral("FluIndicated"), *t.fluIndicated);
        m_record.post(PatientRecord::Row::History);
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
}

bool TFormPtData::commitFocusedDate()
{
    // Commits text still being typed in a focused date box. Its result decides whether the exit
    // goes on, and it is true when no date box has focus.
    for (QWidget* w : std::as_const(m_editors))
        if (auto* box = qobject_cast<DateBox*>(w); box && box->lineEdit() == focusWidget())
            return box->commit();
    return true;
}

void TFormPtData::SaveAndExitClick()
{
    if (!commitFocusedDate())
        return;
    try {
        // Posts the patient row, then the history row. A false result or an error keeps the form
        // open.
        if (!m_record.post())
            return;
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
        return;
    }
    closeForm();
}

void TFormPtData::CancelAndExitClick()
{
    // Drops pending edits of both rows without asking.
    m_record.cancel();
    closeForm();
}

void TFormPtData::reject()
{
    // Ignored when hidden, or when the focused date cannot be committed.
    if (!isVisible() || !commitFocusedDate())
        return;
    // Asks only when the record reports unsaved changes; otherwise it closes directly. Yes posts,
    // No cancels, Cancel keeps the form open.
    if (m_record.unsaved()) {
        const Answer a = Prompter::current().message(MessageType::Information, Buttons::YesNoCancel,
                                                     QStringLiteral("Do you want to save changes?"));
        if (a == Answer::Cancel)
            return;
        // A failed save keeps the form open: the changes are not on disk yet, and "Save and
        // Exit" writes them again.
        try {
            if (a == Answer::Yes) {
                if (!m_record.post())
                    return;
            } else {
                m_record.cancel();
            }
        } catch (const MedrovaError& e) {
            Prompter::current().error(e.text());
            return;
        }
    }
    closeForm();
}

void TFormPtData::closeForm()
{
    // A list still waiting to fill one of the fields goes with the form.
    if (m_fieldRun) {
        m_fieldRun = false;
        m_macros.stopRun();
    }
    // Triggers the finished handler connected in the constructor.
    QDialog::done(QDialog::Accepted);
}
