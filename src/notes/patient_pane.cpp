/*
 * Builds the patient pane over the patient table: a reminder field, a two-half grid of patients, a
 * name finder, five navigator buttons, and sex and date-of-birth fields, all showing the table's
 * current record. PatientGrid shows one model in two views that share a selection model and
 * vertical scrolling. The left half holds the name columns and the right half the SS number, which
 * is edited through a line edit laid over its cell. PatientPane sends user edits to PatientActions
 * and finder keys to PatientFinder, and redraws its fields from the table's cursor, row and state
 * signals. m_source names the field an edit came from, so the refresh that follows leaves that
 * field as typed. While the workspace runs a macro, row choice, the navigator, the finder and the
 * reminder are held.
 */
#include "notes/patient_pane.h"

#include "app/help_topics.h"
#include "app/main_options.h"
#include "app/workspace.h"
#include "platform/prompter.h"
#include "store/data_module.h"
#include "store/table_model.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// Dynamic property name under which help context ids are set on widgets.
const char* const HelpProperty = "helpContext";
// Input mask for the SS number editor, used when the table's SSNum field definition has no edit
// mask of its own.
const QString kSsMask = QStringLiteral("000\\-00\\-0000;1;_");

// Row colours of both grid halves. The selection is painted white over them by the palette set in
// PatientGrid.
const QColor RowColour(0xBC, 0xFD, 0xB5);
const QColor AlternateRowColour(0xBC, 0xE4, 0xED);
const QColor ReminderColour(0xFF, 0xFF, 0xC8);

// Focus that comes and goes with the window's activation or a popup is not the user moving
// between fields.
bool movesBetweenFields(Qt::FocusReason reason)
{
    // Only these two reasons are filtered out. A Tab, a click or a programmatic setFocus all count
    // as moving between fields, so the enter and leave hooks fire on them.
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// A line edit whose keys and focus changes the pane handles first.
class HookedLineEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    // Each hook is empty by default, and each override then behaves as a plain QLineEdit.
    std::function<bool(QKeyEvent*)> onKeyPress; // true: consumed
    std::function<void(QKeyEvent*)> onKeyRelease;
    std::function<void(Qt::FocusReason)> onFocusIn;
    std::function<void(Qt::FocusReason)> onFocusOut;

protected:
    bool event(QEvent* e) override
    {
        // Tab and Backtab move the focus before a key press handler sees them.
        if (e->type() == QEvent::KeyPress && onKeyPress) {
            auto* key = static_cast<QKeyEvent*>(e);
            // The event stops here only when the hook consumes Tab or Backtab. Otherwise
            // QLineEdit::event runs and the focus moves as usual.
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && onKeyPress(key)) {
                e->accept();
                return true;
            }
        }
        return QLineEdit::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (onKeyPress && onKeyPress(e)) {
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        // The release hook runs after QLineEdit has handled the key, so it sees the text the key
        // produced.
        QLineEdit::keyReleaseEvent(e);
        if (onKeyRelease)
            onKeyRelease(e);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        // The hooks run after the base focus handling, so the widget's focus state is already
        // updated when they are called.
        QLineEdit::focusInEvent(e);
        if (onFocusIn)
            onFocusIn(e->reason());
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QLineEdit::focusOutEvent(e);
        if (onFocusOut)
            onFocusOut(e->reason());
    }
};

// One half of the patient grid. Tab out of a cell editor at the last name column of the frozen
// half goes on to the other half instead of wrapping to the next row.
class GridHalf : public QTableView
{
public:
    using QTableView::QTableView;
    // Set only on the frozen half; the scrolling half closes its editors the default way.
    std::function<bool(QAbstractItemDelegate::EndEditHint)> onEditorClosed; // true: handled
    bool editorOpen() const { return state() == EditingState; }

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        const bool moves =
            hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
        if (moves && onEditorClosed) {
            // The editor closes with NoHint so the view does not step to the next cell by itself;
            // the hook then picks the next column or leaves the grid.
            QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
            onEditorClosed(hint);
            return;
        }
        QTableView::closeEditor(editor, hint);
    }
};

// A small black triangle that points at the patient every command works for.
QIcon currentRowIcon()
{
    // A 10×12 transparent pixmap holding a right-pointing triangle. TitledModel::data builds it
    // once into a static.
    QPixmap pm(10, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({QPointF(1, 1), QPointF(9, 6), QPointF(1, 11)}));
    return QIcon(pm);
}

// The register's fields under the grid's column titles, and the grid's tooltip over its cells.
// The register's current record is drawn in bold with a pointer before its last name: with rows
// in two pale colours, the white of the selection alone does not tell which row is the patient
// (the other colour of a two-row list reads as the highlighted one).
class TitledModel : public QIdentityProxyModel
{
public:
    // Keeps its own copy of the source's current row so that a change can emit dataChanged for
    // just the old and new rows.
    explicit TitledModel(TableModel* source, QObject* parent) : QIdentityProxyModel(parent)
    {
        setSourceModel(source);
        m_current = source->currentRow();
        connect(source, &TableModel::currentRowChanged, this, [this](int row) {
            const int old = m_current;
            m_current = row;
            // Both rows are restyled: the old row loses its bold and pointer, and the new row
            // gains them. For example, moving from row 2 to row 5 emits dataChanged for the font
            // and decoration roles of rows 2 and 5.
            markChanged(old);
            markChanged(row);
        });
        // A reset emits no currentRowChanged, so the mark is read again here; the views redraw
        // every row after a reset anyway.
        connect(source, &QAbstractItemModel::modelReset, this,
                [this, source] { m_current = source->currentRow(); });
    }
    int markedRow() const { return m_current; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const QString titles[] = {QStringLiteral("Last Name"), QStringLiteral("First Name"),
                                         QStringLiteral("SS Number")};
        // Only the first three horizontal sections get these titles; every other section and role
        // falls through to the source.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 3)
            return titles[section];
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Every cell, valid or not, gets the same tooltip.
        if (role == Qt::ToolTipRole)
            return PatientPane::gridToolTip();
        if (index.isValid() && index.row() == m_current) {
            if (role == Qt::FontRole) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            if (role == Qt::DecorationRole && index.column() == 0) {
                static const QIcon pointer = currentRowIcon();
                return pointer;
            }
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    void markChanged(int row)
    {
        // Out-of-range rows, including -1 for no current row, are skipped.
        if (row >= 0 && row < rowCount())
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1),
                               {Qt::FontRole, Qt::DecorationRole});
    }
    int m_current = -1;
};

// Draws each navigator icon on a transparent 16×16 pixmap: a plus for Insert, a minus for Delete,
// a triangle for Edit, a green tick for Post and a red cross for Cancel.
QIcon navigatorIcon(NavigatorButton button)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (button) {
    case NavigatorButton::Insert:
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        break;
    case NavigatorButton::Delete:
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case NavigatorButton::Edit:
        p.setPen(QPen(Qt::black, 1.5));
        p.drawPolygon(QPolygonF({QPointF(8, 2.5), QPointF(14, 13.5), QPointF(2, 13.5)}));
        break;
    case NavigatorButton::Post:
        p.setPen(QPen(QColor(0, 128, 0), 2.2));
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    case NavigatorButton::Cancel:
        p.setPen(QPen(QColor(192, 0, 0), 2.2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    }
    return QIcon(pm);
}

bool editorOpen(const QTableView* view)
{
    // Callers pass only m_frozen or m_scroll, both created as GridHalf, so the downcast reaches
    // GridHalf::editorOpen.
    return static_cast<const GridHalf*>(view)->editorOpen();
}

void setTextColour(QLabel* label, const QColor& colour)
{
    // Only WindowText changes; the rest of the label's palette is kept.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}
} // namespace

// ---- grid ------------------------------------------------------------------------------

PatientGrid::PatientGrid(QAbstractItemModel* model, QWidget* parent) : QFrame(parent), m_model(model)
{
    setObjectName(QStringLiteral("PatientGrid"));
    setFrameShape(QFrame::StyledPanel);
    auto* frozen = new GridHalf(this);
    auto* scroll = new GridHalf(this);
    m_frozen = frozen;
    m_scroll = scroll;
    m_frozen->setObjectName(QStringLiteral("PatientGridNames"));
    m_scroll->setObjectName(QStringLiteral("PatientGridScrolling"));

    // The Active and Inactive groups get the same colours, so the grid looks the same when the
    // window loses focus. The white highlight over pale rows is why TitledModel also marks the
    // current row in bold.
    QPalette pal = palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::Base, RowColour);
        pal.setColor(g, QPalette::AlternateBase, AlternateRowColour);
        pal.setColor(g, QPalette::Highlight, Qt::white);
        pal.setColor(g, QPalette::HighlightedText, Qt::black);
    }
    // A fixed row height of the font height plus 6 pixels, set on both halves so that their rows
    // line up while they scroll together.
    const int rowHeight = fontMetrics().height() + 6;
    for (QTableView* v : {m_frozen, m_scroll}) {
        v->setModel(model);
        v->setPalette(pal);
        v->setFrameShape(QFrame::NoFrame);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setAlternatingRowColors(true);
        // No cell can be edited until setEditing gives the frozen half its triggers.
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // By default Tab leaves the grid. setTabMovesBetweenColumns turns column stepping on while
        // a patient is edited.
        v->setTabKeyNavigation(false);
        v->setWordWrap(false);
        v->verticalHeader()->hide();
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        v->verticalHeader()->setDefaultSectionSize(rowHeight);
        v->horizontalHeader()->setHighlightSections(false);
        v->horizontalHeader()->setSectionsMovable(false);
        // The grid sees both halves' key presses and the frozen half's focus-in; see eventFilter.
        v->installEventFilter(this);
    }
    // Both halves share one selection model, so a row chosen in either half is current in both.
    // setSelectionModel does not delete the model it replaces, so the scrolling half's own model
    // is deleted here.
    QItemSelectionModel* unused = m_scroll->selectionModel();
    m_scroll->setSelectionModel(m_frozen->selectionModel());
    delete unused;

    // Each half shows only its own columns of the same model: the frozen half shows the names in
    // columns 0 and 1, and the scrolling half shows only SsColumn.
    m_frozen->setColumnHidden(SsColumn, true);
    m_scroll->setColumnHidden(0, true);
    m_scroll->setColumnHidden(1, true);
    // The names take 80 and 74 pixels; updateFrozenWidth fixes the frozen half to their sum.
    m_frozen->setColumnWidth(0, 80);
    m_frozen->setColumnWidth(1, 74);
    m_scroll->horizontalHeader()->setMinimumSectionSize(85);
    m_scroll->horizontalHeader()->setStretchLastSection(true);
    m_scroll->setColumnWidth(SsColumn, 90);
    // The frozen half has no scroll bars of its own; its vertical position follows the scrolling
    // half through the connections below.
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_frozen->setFocusPolicy(Qt::StrongFocus);
    // Tab reaches the grid through its frozen half only.
    m_scroll->setFocusPolicy(Qt::ClickFocus);

    // These two connections mirror vertical scrolling in both directions. setValue with an
    // unchanged value emits nothing, so the pair does not loop.
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, m_scroll->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(),
            &QScrollBar::setValue);
    // With a sideways scroll bar under the other half, the frozen half keeps the same height of rows.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        m_frozen->setHorizontalScrollBarPolicy(max > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    });
    // The SS editor sits on the scrolling viewport at its cell's rectangle, so every scroll or
    // column resize has to reposition it.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateSsEditor(); });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateSsEditor(); });
    connect(m_scroll->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { updateSsEditor(); });
    connect(m_frozen->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { updateFrozenWidth(); });
    // Column hiding is applied again after each model reset, which keeps each half to its own
    // columns.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_frozen->setColumnHidden(SsColumn, true);
        m_scroll->setColumnHidden(0, true);
        m_scroll->setColumnHidden(1, true);
    });

    // Tab goes from column 0 to column 1, and from column 1 to the SS number in the other half.
    // Backtab goes from column 1 to column 0, and from column 0 it leaves the grid backwards.
    frozen->onEditorClosed = [this](QAbstractItemDelegate::EndEditHint hint) {
        if (hint == QAbstractItemDelegate::EditNextItem)
            setCurrentColumn(m_column == 0 ? 1 : SsColumn);
        else if (m_column == 1)
            setCurrentColumn(0);
        else
            leaveGrid(false);
        return true;
    };

    connect(m_frozen->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (!current.isValid())
                    return;
                // m_column remembers the column, so moveRow and showRow keep the user in the same
                // column on the new row.
                m_column = current.column();
                // The focus follows the current column to its half only when it is already inside
                // the grid and not in the SS editor. It also does not follow during showRow or
                // setCurrentColumn, which set m_syncing.
                if (!m_syncing && hasFocusInside() && !m_ssEditor->hasFocus()) {
                    QTableView* want = m_column == SsColumn ? m_scroll : m_frozen;
                    if (!want->hasFocus() && !editorOpen(want))
                        want->setFocus(Qt::OtherFocusReason);
                }
                updateSsEditor();
                // rowChosen is emitted only for the user's own moves. Moves driven by the register
                // set m_syncing, so the pane does not move the table back onto itself.
                if (!m_syncing)
                    Q_EMIT rowChosen(current.row());
            });

    // The editor is a child of the scrolling viewport, so its geometry uses the same coordinates
    // as visualRect of the SS cell.
    auto* ss = new HookedLineEdit(m_scroll->viewport());
    ss->setObjectName(QStringLiteral("SSNumEditor"));
    ss->setFrame(false);
    ss->hide();
    // The editor's keys drive the grid: Tab leaves it forwards, Backtab returns to the first name
    // column, and Up and Down move one row.
    ss->onKeyPress = [this, ss](QKeyEvent* e) {
        switch (e->key()) {
        case Qt::Key_Tab:
            leaveGrid(true);
            return true;
        case Qt::Key_Backtab:
            setCurrentColumn(1);
            return true;
        case Qt::Key_Left:
            // Left inside the text moves the cursor; only at position 0 with nothing selected does
            // it go back to the first name column.
            if (ss->cursorPosition() > 0 || ss->hasSelectedText())
                return false;
            setCurrentColumn(1);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            moveRow(e->key() == Qt::Key_Down ? 1 : -1);
            return true;
        default:
            return false;
        }
    };
    m_ssEditor = ss;

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_frozen);
    layout->addWidget(m_scroll, 1);
    // The column widths were set before the sectionResized connection existed, so the frozen width
    // is fixed once here.
    updateFrozenWidth();

    // Any focus change in the application re-checks the header font and the SS editor, since both
    // depend on whether the focus is inside the grid.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget*) {
        updateHeaderFont();
        updateSsEditor();
    });
}

void PatientGrid::updateFrozenWidth()
{
    // For example, widths of 80 and 74 give a fixed width of 154, because the frame term is 0 with
    // the NoFrame shape set above.
    m_frozen->setFixedWidth(m_frozen->columnWidth(0) + m_frozen->columnWidth(1) + 2 * m_frozen->frameWidth());
}

bool PatientGrid::hasFocusInside() const
{
    const QWidget* f = QApplication::focusWidget();
    // The grid itself or any descendant counts, including cell editors and the SS editor.
    return f && (f == this || isAncestorOf(f));
}

void PatientGrid::updateHeaderFont()
{
    // Bold column titles show that the grid has the focus. The font is replaced only when its
    // weight differs, so most focus changes leave the headers alone.
    const bool bold = hasFocusInside();
    for (QTableView* v : {m_frozen, m_scroll}) {
        QFont f = v->horizontalHeader()->font();
        if (f.bold() != bold) {
            f.setBold(bold);
            v->horizontalHeader()->setFont(f);
        }
    }
}

// Out-of-range rows, including -1 for no current record, leave the selection as it is.
void PatientGrid::showRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // m_syncing keeps the currentChanged handler from emitting rowChosen or moving the focus
    // during this register-driven move.
    m_syncing = true;
    const QModelIndex index = m_model->index(row, m_column);
    m_frozen->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    // Scrolling the frozen half is enough, because the two vertical scroll bars follow each other.
    m_frozen->scrollTo(m_model->index(row, 0));
    m_syncing = false;
    updateSsEditor();
}

void PatientGrid::setCurrentColumn(int column)
{
    const QModelIndex current = m_frozen->selectionModel()->currentIndex();
    // The clamp keeps the m_column ± 1 from the key handlers inside 0 to SsColumn.
    m_column = std::clamp(column, 0, SsColumn);
    if (current.isValid()) {
        m_syncing = true;
        m_frozen->selectionModel()->setCurrentIndex(m_model->index(current.row(), m_column),
                                                    QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
        m_syncing = false;
    }
    // The focus moves only when it is already inside the grid; otherwise only the SS editor's
    // visibility is brought up to date.
    if (hasFocusInside())
        focusCurrentCell();
    else
        updateSsEditor();
}

void PatientGrid::focusCurrentCell()
{
    QTableView* view = m_column == SsColumn ? m_scroll : m_frozen;
    // The SS editor is hidden first when leaving its column, so it cannot keep the focus over a
    // cell that is no longer current.
    if (m_column != SsColumn)
        hideSsEditor();
    view->setFocus(Qt::OtherFocusReason);
    updateSsEditor();
}

void PatientGrid::setTabMovesBetweenColumns(bool on)
{
    // Both halves are set together, and eventFilter reads the setting to decide whether Tab and
    // Backtab step between columns.
    m_frozen->setTabKeyNavigation(on);
    m_scroll->setTabKeyNavigation(on);
}

bool PatientGrid::tabMovesBetweenColumns() const
{
    // The halves are always set together, so the frozen half's setting stands for both.
    return m_frozen->tabKeyNavigation();
}

void PatientGrid::setEditing(bool editing)
{
    m_editing = editing;
    // Only the frozen half gets edit triggers. The SS number is edited through the line edit over
    // its cell, not through a delegate in the scrolling half.
    const auto triggers = editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                  : QAbstractItemView::NoEditTriggers;
    m_frozen->setEditTriggers(triggers);
    updateSsEditor();
}

void PatientGrid::updateSsEditor()
{
    const QModelIndex current = m_frozen->selectionModel()->currentIndex();
    // All of these must hold: edit mode, a current cell in the SS column, and the focus inside the
    // grid. The cell must also be visible, because visualRect is empty when the cell is scrolled
    // out of view.
    const bool wanted = m_editing && current.isValid() && current.column() == SsColumn && hasFocusInside();
    const QRect cell = wanted ? m_scroll->visualRect(current) : QRect();
    if (!wanted || cell.isEmpty()) {
        hideSsEditor();
        return;
    }
    m_ssEditor->setGeometry(cell);
    if (m_ssEditor->isHidden()) {
        // The text is loaded only when the editor appears, so a reposition while it is shown keeps
        // what the user has typed.
        m_ssEditor->setText(current.data(Qt::EditRole).toString());
        m_ssEditor->setCursorPosition(0); // typing over the mask from its first place
        m_ssEditor->show();
        Q_EMIT ssEditorShown();
    }
    // Raised on each update so it stays above the viewport's other children.
    m_ssEditor->raise();
    if (!m_ssEditor->hasFocus())
        m_ssEditor->setFocus(Qt::OtherFocusReason);
}

void PatientGrid::hideSsEditor()
{
    if (m_ssEditor->isHidden())
        return;
    const bool hadFocus = m_ssEditor->hasFocus();
    // Hiding the widget that has the focus passes the focus on as a Tab would, and the view
    // takes that Tab as a move to the next row, which leaves a record being typed in: the
    // editor lets go of the focus before it is hidden.
    if (hadFocus)
        m_ssEditor->clearFocus();
    m_ssEditor->hide();
    // The focus goes back to the half of the current column, so it stays inside the grid.
    if (hadFocus)
        (m_column == SsColumn ? m_scroll : m_frozen)->setFocus(Qt::OtherFocusReason);
}

void PatientGrid::commitCellEditor()
{
    // Taking the focus from an open cell editor makes its delegate write the value and close it.
    for (QTableView* v : {m_frozen, m_scroll}) {
        const QWidget* f = QApplication::focusWidget();
        // Only a view whose open editor holds the focus is touched; otherwise the focus stays
        // where it is.
        if (editorOpen(v) && f && v->isAncestorOf(f))
            v->setFocus(Qt::OtherFocusReason);
    }
}

void PatientGrid::moveRow(int delta)
{
    const QModelIndex current = m_frozen->selectionModel()->currentIndex();
    if (!current.isValid())
        return;
    // Moves stay within the rows. For example, Down on the last row does nothing.
    const int row = current.row() + delta;
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The editor is hidden before the move, so the next row's currentChanged handling shows it
    // again loaded with that row's value.
    hideSsEditor();
    m_frozen->selectionModel()->setCurrentIndex(
        m_model->index(row, m_column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void PatientGrid::leaveGrid(bool forward)
{
    hideSsEditor();
    // A record being typed in goes on to its remaining fields, not to the buttons below.
    if (forward && m_editing && m_editingExit) {
        if (QWidget* next = m_editingExit(); next && next->isEnabled() && next->isVisible()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // Walks the focus chain from the grid, skipping the grid's own children and any widget that is
    // disabled, hidden or takes no Tab focus. The bound of 1000 steps ends the walk on a chain
    // that never comes back to the grid.
    QWidget* w = this;
    for (int guard = 0; guard < 1000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        // Coming back to the grid means no other widget can take the focus, so the focus stays
        // where it is.
        if (!w || w == this)
            break;
        if (isAncestorOf(w) || !w->isEnabled() || !w->isVisible() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
}

bool PatientGrid::eventFilter(QObject* watched, QEvent* event)
{
    // While the SS column is current, focus arriving at the frozen half (for example by Tab into
    // the grid) is passed on to the scrolling half. The event itself is not consumed.
    if (event->type() == QEvent::FocusIn && watched == m_frozen && m_column == SsColumn) {
        m_scroll->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (event->type() != QEvent::KeyPress || (watched != m_frozen && watched != m_scroll))
        return QFrame::eventFilter(watched, event);
    auto* view = static_cast<QTableView*>(watched);
    // While a cell editor is open, the keys belong to it.
    if (editorOpen(view))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool tabs = view->tabKeyNavigation();
    if (watched == m_frozen) {
        switch (key->key()) {
        case Qt::Key_Right:
            // Right from the first name column crosses into the SS column; from column 0 the view
            // handles the key itself.
            if (m_column != 1)
                return false;
            setCurrentColumn(SsColumn);
            return true;
        case Qt::Key_Tab:
            // Without column stepping, Tab and Backtab fall through to the normal focus chain.
            if (!tabs)
                return false;
            setCurrentColumn(m_column + 1);
            return true;
        case Qt::Key_Backtab:
            if (!tabs)
                return false;
            if (m_column == 0)
                leaveGrid(false);
            else
                setCurrentColumn(m_column - 1);
            return true;
        default:
            return false;
        }
    }
    // The scrolling half shows only the SS column, so Left (and Backtab when column stepping is
    // on) goes back to the first name, and Tab leaves the grid.
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Backtab:
        if (key->key() == Qt::Key_Backtab && !tabs)
            return false;
        setCurrentColumn(1);
        return true;
    case Qt::Key_Tab:
        leaveGrid(true);
        return true;
    default:
        return false;
    }
}

// ---- pane ------------------------------------------------------------------------------

PatientPane::PatientPane(TDataModule1& dm, Workspace& workspace, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_ws(workspace), m_finder(std::make_unique<PatientFinder>(dm)),
      m_actions(std::make_unique<PatientActions>(dm, workspace.defaultNoteDate()))
{
    setObjectName(QStringLiteral("PatientPane"));
    setProperty(HelpProperty, HelpContext::PatientGrid);
    // The model shows three patient fields in this order, which makes them columns 0, 1 and
    // SsColumn. TitledModel then adds the titles and the current-row mark.
    m_model = new TableModel(
        &dm.kbmTablePatient(),
        {QStringLiteral("LastName"), QStringLiteral("FirstName"), QStringLiteral("SSNum")}, this);
    auto* titled = new TitledModel(m_model, this);
    m_titled = titled;
    // The fields are built before connectRegister, because its connections reach widgets that
    // buildFields creates.
    buildFields();
    connectRegister();
    setModeLabels(PatientFinder::Mode::LastName);
    // Tab out of the grid while a record is edited goes to the checked sex button, or to Male when
    // Female is not checked.
    m_grid->setEditingExit([this]() -> QWidget* { return m_female->isChecked() ? m_female : m_male; });
    m_grid->setEditing(m_actions->editing());
    m_date->setReadOnly(!m_actions->editing());
    // The fields, the navigator, the grid row and the finder text are loaded once from the present
    // state; after that, the table's and finder's signals keep them current.
    refreshFields();
    updateNavigator();
    m_grid->showRow(m_model->currentRow());
    m_finderEdit->setText(m_finder->text());
    // A macro run holds the pane's controls; see macroRunChanged.
    connect(&m_ws, &Workspace::busyChanged, this, &PatientPane::macroRunChanged);
}

PatientPane::~PatientPane() = default;

QString PatientPane::gridToolTip()
{
    return QStringLiteral("To select a patient scroll or\r\nuse the Finder Box Below this grid.\r\n\r\n"
                          "To add a patient first click on the '+' below.\r\n"
                          "To edit a patient first click on the delta symbol below.\r\n");
}

QString PatientPane::reminderToolTip()
{
    return QStringLiteral("Reminders For \r\nSelected Patient");
}

QString PatientPane::dateToolTip()
{
    return QStringLiteral("Patient's Date of Birth");
}

Table& PatientPane::table() const
{
    return m_dm.kbmTablePatient();
}

QLineEdit* PatientPane::ssEditor() const
{
    return m_grid->ssEditor();
}

QToolButton* PatientPane::navigatorButton(NavigatorButton button) const
{
    // The array holds the five buttons in enum order, as buildFields creates them.
    return m_nav[int(button)];
}

void PatientPane::buildFields()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(3);

    auto* reminderLabel = new QLabel(QStringLiteral("Reminder For This Patient"), this);
    auto* reminder = new HookedLineEdit(this);
    reminder->setObjectName(QStringLiteral("ReminderField"));
    reminder->setToolTip(reminderToolTip());
    reminder->setMaxLength(100);
    QPalette pal = reminder->palette();
    // The Disabled group gets the colour too, so the reminder keeps it while the pane is disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(g, QPalette::Base, ReminderColour);
    reminder->setPalette(pal);
    reminderLabel->setBuddy(reminder);
    m_reminder = reminder;
    layout->addWidget(reminderLabel);
    layout->addWidget(reminder);

    auto* gridGroup = new QGroupBox(QStringLiteral("Patient"), this);
    gridGroup->setObjectName(QStringLiteral("PatientGroup"));
    auto* gridLayout = new QVBoxLayout(gridGroup);
    gridLayout->setContentsMargins(3, 3, 3, 3);
    // The grid shows TitledModel rather than the plain model, so it gets the titles, the bold
    // current row and the pointer.
    m_grid = new PatientGrid(m_titled, gridGroup);
    m_grid->setToolTip(gridToolTip());
    m_grid->frozenView()->setToolTip(gridToolTip());
    m_grid->scrollingView()->setToolTip(gridToolTip());
    m_grid->setMinimumHeight(120);
    gridLayout->addWidget(m_grid);
    layout->addWidget(gridGroup, 1);

    auto* caption = new QLabel(QStringLiteral("Find by full or partial names"), this);
    m_lastLabel = new QLabel(QStringLiteral("Last Name,"), this);
    m_lastLabel->setObjectName(QStringLiteral("LastNameLabel"));
    m_firstLabel = new QLabel(QStringLiteral("First Name"), this);
    m_firstLabel->setObjectName(QStringLiteral("FirstNameLabel"));
    auto* labels = new QHBoxLayout;
    labels->setSpacing(4);
    labels->addWidget(m_lastLabel);
    labels->addWidget(m_firstLabel);
    labels->addStretch(1);
    layout->addWidget(caption);
    layout->addLayout(labels);

    auto* finder = new HookedLineEdit(this);
    finder->setObjectName(QStringLiteral("PatientFinder"));
    finder->setToolTip(PatientFinder::toolTip());
    finder->setMaxLength(30);
    finder->setProperty(HelpProperty, HelpContext::PatientFinder);
    m_finderEdit = finder;
    layout->addWidget(finder);

    auto* nav = new QHBoxLayout;
    nav->setSpacing(1);
    // The names follow NavigatorButton order, because each i is cast to that enum.
    const char* names[] = {"NavInsert", "NavDelete", "NavEdit", "NavPost", "NavCancel"};
    for (int i = 0; i < 5; ++i) {
        const auto b = NavigatorButton(i);
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(names[i]));
        button->setIcon(navigatorIcon(b));
        button->setToolTip(PatientActions::navigatorHint(b));
        button->setAutoRaise(false);
        button->setFixedSize(24, 22);
        connect(button, &QToolButton::clicked, this, [this, b] { clickNavigator(b); });
        m_nav[i] = button;
        nav->addWidget(button);
    }
    nav->addStretch(1);
    layout->addLayout(nav);

    auto* fields = new QHBoxLayout;
    m_sexGroup = new QGroupBox(QStringLiteral("Sex"), this);
    m_sexGroup->setObjectName(QStringLiteral("SexGroup"));
    auto* sexLayout = new QHBoxLayout(m_sexGroup);
    sexLayout->setContentsMargins(4, 2, 4, 2);
    m_male = new QRadioButton(QStringLiteral("Male"), m_sexGroup);
    m_female = new QRadioButton(QStringLiteral("Female"), m_sexGroup);
    sexLayout->addWidget(m_male);
    sexLayout->addWidget(m_female);
    // Ids 0 and 1 stand for male and female through sexCode(id == 0).
    m_sexButtons = new QButtonGroup(this);
    m_sexButtons->addButton(m_male, 0);
    m_sexButtons->addButton(m_female, 1);
    connect(m_sexButtons, &QButtonGroup::idClicked, this,
            [this](int id) { sexChosen(PatientFields::sexCode(id == 0)); });
    // These filters send plain Tab from either button to the date field; see eventFilter.
    m_male->installEventFilter(this);
    m_female->installEventFilter(this);

    m_dateGroup = new QGroupBox(QStringLiteral("Date of Birth"), this);
    m_dateGroup->setObjectName(QStringLiteral("DateOfBirthGroup"));
    auto* dateLayout = new QHBoxLayout(m_dateGroup);
    dateLayout->setContentsMargins(4, 2, 4, 2);
    auto* date = new HookedLineEdit(m_dateGroup);
    date->setObjectName(QStringLiteral("DateOfBirthField"));
    date->setToolTip(dateToolTip());
    date->setInputMask(PatientFields::dateFieldMask());
    m_date = date;
    dateLayout->addWidget(date);
    // Entering the group puts the focus into its date field.
    m_dateGroup->setFocusPolicy(Qt::ClickFocus);
    m_dateGroup->setFocusProxy(date);
    fields->addWidget(m_sexGroup);
    fields->addWidget(m_dateGroup, 1);
    layout->addLayout(fields);

    for (QWidget* w : {static_cast<QWidget*>(m_grid), static_cast<QWidget*>(m_sexGroup),
                       static_cast<QWidget*>(m_dateGroup)})
        w->setProperty(HelpProperty, HelpContext::PatientGrid);

    // Reminder, grid, finder, navigator, sex, date of birth.
    QWidget* order[] = {m_reminder,   m_grid->frozenView(),
                        m_finderEdit, m_nav[0],
                        m_nav[1],     m_nav[2],
                        m_nav[3],     m_nav[4],
                        m_male,       m_female,
                        m_date};
    // Chains each widget after the one before it, in the order listed above; the grid is entered
    // through its frozen half.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Reminder field: typing edits the current patient while it has the focus.
    reminder->onFocusIn = [this](Qt::FocusReason r) {
        // Entering and leaving are reported only for real moves between fields, not for window
        // activation or popups.
        if (movesBetweenFields(r))
            m_actions->reminderEntered();
    };
    reminder->onFocusOut = [this](Qt::FocusReason r) {
        if (movesBetweenFields(r))
            m_actions->reminderLeft();
    };
    connect(reminder, &QLineEdit::textEdited, this, [this](const QString& text) {
        // m_source marks the reminder as the edit's origin, so a refreshFields run by the table's
        // signals during reminderEdited leaves the text under the cursor alone.
        m_source = m_reminder;
        const bool taken = m_actions->reminderEdited(text);
        m_source = nullptr;
        // An edit that PatientActions refused is undone by reloading the fields from the record.
        if (!taken)
            refreshFields();
    });

    // Finder.
    // While a macro runs the finder moves no patient: its keys do nothing but move the focus on.
    finder->onKeyPress = [this](QKeyEvent* e) {
        if (m_ws.macroRunning())
            return e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab;
        return m_finder->keyPress(e->key(), e->text());
    };
    finder->onKeyRelease = [this](QKeyEvent* e) {
        if (!m_ws.macroRunning())
            m_finder->keyRelease(e->key(), e->text());
    };
    finder->onFocusIn = [this](Qt::FocusReason r) {
        // m_focusingFinder suppresses entered() when the finder itself asked for the focus through
        // focusRequested.
        if (!m_focusingFinder && movesBetweenFields(r))
            m_finder->entered(m_ws.macroRunning());
    };
    finder->onFocusOut = [this](Qt::FocusReason r) {
        if (movesBetweenFields(r))
            m_finder->left();
    };
    // Typed text goes to the finder; its textChanged comes back to the field only when the two
    // differ (connectRegister).
    connect(finder, &QLineEdit::textEdited, m_finder.get(), &PatientFinder::setText);

    // Date of birth.
    date->onKeyPress = [](QKeyEvent* e) {
        // Up, Down, Return and Enter are consumed on press so the line edit ignores them; their
        // actions run on release below.
        const int k = e->key();
        return k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Return || k == Qt::Key_Enter;
    };
    date->onKeyRelease = [this](QKeyEvent* e) {
        switch (e->key()) {
        case Qt::Key_Down:
            // Down chooses Female and Up chooses Male, without leaving the date field.
            sexChosen(PatientFields::sexCode(false));
            break;
        case Qt::Key_Up:
            sexChosen(PatientFields::sexCode(true));
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter is reported only once the typed date has been accepted into the record.
            if (commitDateField(DateReport::Now))
                m_actions->dateFieldEnter();
            break;
        default:
            break;
        }
    };
    date->onFocusOut = [this](Qt::FocusReason r) {
        // Reported once the click or key that took the focus away has done its work.
        if (!movesBetweenFields(r) || !commitDateField(DateReport::Later))
            return;
        m_actions->dateFieldLeft();
    };
    connect(date, &QLineEdit::textEdited, this, [this] {
        m_reportedDate.clear(); // a new text is checked afresh
        if (!m_actions->editing())
            return;
        // While typing, only a complete readable date reaches the record; partial text waits in
        // the field until commitDateField checks it.
        if (const auto v = PatientFields::readDateField(m_date->displayText())) {
            m_source = m_date;
            m_actions->setDateOfBirth(*v);
            m_source = nullptr;
        }
    });

    // SS number editor over its cell.
    const int ss = table().fieldIndex(QStringLiteral("SSNum"));
    // The table's own edit mask for SSNum wins; kSsMask is used when there is no such field or its
    // mask is empty.
    const QString mask = ss >= 0 && !table().fieldDefs()[size_t(ss)].editMask.isEmpty()
                             ? table().fieldDefs()[size_t(ss)].editMask
                             : kSsMask;
    m_grid->ssEditor()->setInputMask(PatientFields::inputMask(mask));
    connect(m_grid->ssEditor(), &QLineEdit::textEdited, this, [this, mask] {
        m_source = m_grid->ssEditor();
        // The stored value comes from the displayed text through the same mask the editor uses.
        m_actions->setSsNumber(PatientFields::maskedValue(m_grid->ssEditor()->displayText(), mask));
        m_source = nullptr;
    });
}

void PatientPane::connectRegister()
{
    Table& t = table();
    PatientFinder* f = m_finder.get();
    connect(f, &PatientFinder::textChanged, this, [this](const QString& text) {
        // Comparing first keeps setText from resetting the cursor while the user types.
        if (m_finderEdit->text() != text)
            m_finderEdit->setText(text);
    });
    connect(f, &PatientFinder::modeChanged, this, &PatientPane::setModeLabels);
    connect(f, &PatientFinder::enabledChanged, m_finderEdit, &QWidget::setEnabled);
    connect(f, &PatientFinder::hintRequested, this, &PatientPane::hintRequested);
    connect(f, &PatientFinder::finderReset, this, &PatientPane::finderReset);
    connect(f, &PatientFinder::diagnosisFinderRequested, this, &PatientPane::diagnosisFinderRequested);
    connect(f, &PatientFinder::focusRequested, this, [this] {
        m_focusingFinder = true;
        m_finderEdit->setFocus(Qt::OtherFocusReason);
        m_finderEdit->update();
        m_focusingFinder = false;
    });
    m_finderEdit->setEnabled(f->enabled());

    connect(m_actions.get(), &PatientActions::gridEditRequested, this, [this] {
        // Editing from the navigator starts at the last name column, with Tab stepping through the
        // columns.
        m_grid->setTabMovesBetweenColumns(true);
        m_grid->setCurrentColumn(0);
        m_grid->focusCurrentCell();
    });

    connect(&t, &Table::cursorMoved, this, [this](int) {
        // A cursor move or reset changes both the shown values and which buttons apply; a row
        // change only changes the values.
        refreshFields();
        updateNavigator();
    });
    connect(&t, &Table::layoutReset, this, [this] {
        refreshFields();
        updateNavigator();
    });
    connect(&t, &Table::rowChanged, this, [this](int) { refreshFields(); });
    connect(&t, &Table::stateChanged, this, [this](TableState) {
        // A state change switches the grid's editing and the date field's read-only flag along
        // with the table.
        const bool editing = m_actions->editing();
        m_grid->setEditing(editing);
        m_date->setReadOnly(!editing);
        refreshFields();
        updateNavigator();
    });
    // The register's current row drives the grid, and the user's choice in the grid comes back
    // through chooseRow.
    connect(m_model, &TableModel::currentRowChanged, m_grid, &PatientGrid::showRow);
    connect(m_grid, &PatientGrid::rowChosen, this, &PatientPane::chooseRow);

    connect(&m_dm, &TDataModule1::patientEditingChanged, this, [this](bool editing) {
        // While a patient is edited, the Insert button is hidden and Tab steps between grid
        // columns.
        m_nav[int(NavigatorButton::Insert)]->setVisible(!editing);
        m_grid->setTabMovesBetweenColumns(editing);
    });
    connect(&m_dm, &TDataModule1::patientScrolling, m_grid, &PatientGrid::hideSsEditor);
    connect(&m_dm, &TDataModule1::patientGridRepaint, this, [this] {
        m_grid->frozenView()->viewport()->update();
        m_grid->scrollingView()->viewport()->update();
    });
}

void PatientPane::setModeLabels(PatientFinder::Mode mode)
{
    const bool last = mode == PatientFinder::Mode::LastName;
    // The label of the active search mode is drawn red.
    setTextColour(m_lastLabel, last ? Qt::red : Qt::black);
    setTextColour(m_firstLabel, last ? Qt::black : Qt::red);
}

void PatientPane::refreshFields()
{
    const Table& t = table();
    const bool editing = m_actions->editing();
    // The fields show the record only when the table is open and either has rows or a record is
    // being edited. For example, an empty table while browsing leaves the reminder empty and
    // read-only.
    const bool has = t.isActive() && (editing || !t.isEmpty());
    m_reminder->setReadOnly(!has || m_ws.macroRunning());
    // The field the edit came from is left as typed.
    if (m_source != m_reminder) {
        const QString r = has ? t.text(QStringLiteral("Reminders")) : QString();
        if (m_reminder->text() != r)
            m_reminder->setText(r);
    }
    if (m_source != m_date) {
        const QVariant dob = has ? t.value(QStringLiteral("DateOfBirth")) : QVariant();
        const auto shown = PatientFields::readDateField(m_date->displayText());
        // The date field is rewritten only when what it shows differs: an empty field matches a
        // null date, and otherwise both sides are compared as formatted text. This keeps the
        // cursor still when the record already holds the typed date.
        const bool same =
            shown &&
            (shown->empty ? dob.isNull()
                          : !dob.isNull() && PatientFields::dateFieldText(dob) ==
                                                 shown->date.toString(PatientFields::dateFieldFormat()));
        if (!same)
            m_date->setText(PatientFields::dateFieldText(dob));
    }
    refreshSex();
}

void PatientPane::refreshSex()
{
    const QString code = m_actions->hasRecord() || m_actions->editing() ? m_actions->sex() : QString();
    // Exclusivity is dropped while the buttons are set, so that both can be unchecked when there
    // is no sex or no record; an exclusive group does not let its checked button be cleared.
    m_sexButtons->setExclusive(false);
    m_male->setChecked(code == PatientFields::sexCode(true));
    m_female->setChecked(code == PatientFields::sexCode(false));
    m_sexButtons->setExclusive(true);
}

void PatientPane::updateNavigator()
{
    const Table& t = table();
    for (int i = 0; i < 5; ++i)
        m_nav[i]->setEnabled(!m_navigatorHeld &&
                             PatientActions::navigatorEnabled(NavigatorButton(i), t.state(), t.isEmpty()));
}

void PatientPane::macroRunChanged(bool running)
{
    // The run reads this patient until it ends: nothing here may move to another one or change
    // the record meanwhile.
    m_navigatorHeld = running;
    m_finderEdit->setReadOnly(running);
    // The reminder becomes read-only at once; after the run, refreshFields decides its read-only
    // state again from the record.
    if (running)
        m_reminder->setReadOnly(true);
    else
        refreshFields();
    updateNavigator();
}

void PatientPane::setPatientListEnabled(bool enabled)
{
    setEnabled(enabled);
    if (enabled) {
        refreshFields();
        // Re-enabling brings the fields and the grid row back to the register's current record.
        m_grid->showRow(m_model->currentRow());
        update();
    }
}

void PatientPane::sexChosen(const QString& code)
{
    m_actions->setSex(code);
    refreshSex(); // a choice the record did not take is shown undone
}

void PatientPane::chooseRow(int row)
{
    Table& t = table();
    if (!t.isActive())
        return;
    // During a macro the grid returns to the register's row instead of moving the table.
    if (m_ws.macroRunning()) {
        m_grid->showRow(m_model->currentRow());
        return;
    }
    const int at = t.recNo();
    int position = row;
    // While inserting, the grid row at the insert position is the new record, and the rows after
    // it are shifted down by one. For example, with recNo 3, grid row 3 returns, and grid row 5
    // becomes table position 4.
    if (t.state() == TableState::Insert) {
        const int inserted = std::max(at, 0);
        if (row == inserted)
            return;
        position = row > inserted ? row - 1 : row;
    } else if (row == at) {
        return;
    }
    if (t.state() == TableState::Browse) {
        // In browse mode the move happens at once inside guarded. If it fails, the grid goes back
        // to the register's row.
        if (!m_actions->guarded([&] {
                t.moveTo(position);
                return true;
            }))
            m_grid->showRow(m_model->currentRow());
        return;
    }
    // Leaving an edited record saves it first, which rebuilds the grid: done once the view
    // has finished with the click or key that chose the row.
    const QVariant id = t.valueAt(position, t.fieldIndex(QStringLiteral("ID")));
    QTimer::singleShot(0, this, [this, id] {
        Table& tb = table();
        const bool moved = m_actions->guarded([&] {
            // If the save fails, the move is abandoned and the grid goes back to the record still
            // being edited.
            if (tb.state() != TableState::Browse && !tb.post())
                return false;
            return tb.locate({QStringLiteral("ID")}, {id});
        });
        if (!moved)
            m_grid->showRow(m_model->currentRow());
    });
}

bool PatientPane::commitDateField(DateReport report)
{
    // Outside edit mode the field is read-only and nothing is checked.
    if (!m_actions->editing())
        return true;
    const QString text = m_date->displayText();
    const auto v = PatientFields::readDateField(text);
    if (!v) {
        // Leaving the field again with the same text it was told about says nothing more; a
        // save asks again.
        if (report == DateReport::Later && text == m_reportedDate)
            return false;
        m_reportedDate = text;
        const auto show = [this, text] {
            Prompter::current().error(QStringLiteral("'%1' is not a valid date").arg(text));
            m_date->setFocus(Qt::OtherFocusReason);
        };
        // Now shows the error at once (for Enter or a navigator click). Later posts it to run
        // after the focus change has finished, and then pulls the focus back to the field.
        if (report == DateReport::Now)
            show();
        else
            QTimer::singleShot(0, this, show);
        return false;
    }
    m_source = m_date;
    m_actions->setDateOfBirth(*v);
    m_source = nullptr;
    return true;
}

bool PatientPane::eventFilter(QObject* watched, QEvent* event)
{
    // Tab from the sex goes on to the date of birth, the next thing a new record needs.
    if ((watched == m_male || watched == m_female) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && m_date->isEnabled()) {
        m_date->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PatientPane::commitPendingEdits()
{
    m_grid->commitCellEditor();
}

void PatientPane::addPatient()
{
    if (!isEnabled()) // held while the patient data form is open
        return;
    // A cell editor still open writes its value before the new record starts.
    commitPendingEdits();
    m_actions->addPatient();
}

void PatientPane::clickNavigator(NavigatorButton button)
{
    // Any open cell editor writes its value first, so the action sees the grid's latest text.
    commitPendingEdits();
    // A save, and an insert that saves the record being edited, take the date as typed.
    if ((button == NavigatorButton::Post || button == NavigatorButton::Insert) &&
        !commitDateField(DateReport::Now))
        return;
    // Delete, Edit and Cancel go through without checking the typed date.
    m_actions->navigatorClicked(button);
}

#include "moc_patient_pane.cpp"
