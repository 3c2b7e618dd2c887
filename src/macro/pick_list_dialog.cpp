/*
 * Shows a non-modal pick list for a running macro and reports exactly one PickAction per shown
 * list through actionChosen. ShowTheList fills the list, sets m_waiting and sizes the dialog
 * through FormShow. A double click, Enter, a popup entry or its shortcut, Escape and the close box
 * all end in report, which emits only while m_waiting is set, then clears it and hides the dialog.
 * withdraw clears the flag without emitting. The popup's actions are kept in m_actions by Kind, so
 * menuAction and the key filter can find them.
 */
#include "macro/pick_list_dialog.h"

#include "app/window_placement_widget.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

namespace
{
// The settings key that the constructor's restore and the destructor's save share.
const QString PositionSection = QStringLiteral("MenuPosition");
constexpr int DialogWidth = 314;
constexpr int TitleBarAllowance = 27; // 230-pixel window = 203-pixel client area at design
constexpr int ItemHeight = 16;

const QString ListHint =
    QStringLiteral("Double click to pick one item.\r\n\r\nTo pick more than one item:\r\n"
                   "Hold down CTRL ket and single click\r\nRight click for menu to paste choices");

// The hint is stored with CRLF line ends in the list's "hint" property. The tooltip gets the same
// text with LF line ends.
QString displayHint(QString hint)
{
    hint.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return hint;
}
} // namespace

TDlgMenu::TDlgMenu(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("DlgMenu"));
    setWindowTitle(QStringLiteral("Select"));
    // Non-modal: ShowTheList returns at once, and the answer arrives later through actionChosen.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // What the choice completes: the note's words just before the insertion point.
    m_context = new QLabel(this);
    m_context->setObjectName(QStringLiteral("PickContext"));
    m_context->setTextFormat(Qt::PlainText);
    m_context->setContentsMargins(4, 3, 4, 3);
    m_context->setForegroundRole(QPalette::ToolTipText);
    m_context->setBackgroundRole(QPalette::ToolTipBase);
    // Without autoFillBackground, the ToolTipBase background role would not be painted behind the
    // label.
    m_context->setAutoFillBackground(true);
    m_context->hide();
    layout->addWidget(m_context);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListBoxSelect"));
    // This is only the initial mode; ShowTheList sets single or extended selection for each
    // request.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Every row gets the same 16-pixel size hint, so the view can treat all items as one size.
    m_list->setUniformItemSizes(true);
    QFont f = m_list->font();
    f.setPixelSize(13);
    m_list->setFont(f);
    m_list->setProperty("hint", ListHint);
    m_list->setToolTip(displayHint(ListHint));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter is needed so the menu shortcuts are not swallowed by the list's keyboard search;
    // see eventFilter.
    m_list->installEventFilter(this);
    layout->addWidget(m_list);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("ParseMenuPopup"));
    auto entry = [this](PickAction::Kind kind, const QString& name, const QString& caption,
                        const QString& keys) {
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        if (!keys.isEmpty()) {
            a->setShortcut(QKeySequence(keys));
            // Limits each shortcut to the dialog and its children, so it does not fire from the
            // main window.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a); // the shortcut works while the dialog has the focus, menu closed
        }
        m_popup->addAction(a);
        // Keyed by the kind's integer value; each kind is inserted once, here.
        m_actions.insert(int(kind), a);
        return a;
    };
    connect(entry(PickAction::Kind::Cancel, QStringLiteral("MenuItemCancel"), QStringLiteral("&Cancel Macro"),
                  {}),
            &QAction::triggered, this, [this] { report(PickAction::cancel()); });
    connect(entry(PickAction::Kind::Skip, QStringLiteral("MenuItemSkip"),
                  QStringLiteral("&Skip These Choices"), QStringLiteral("Ctrl+Alt+X")),
            &QAction::triggered, this, [this] { report(PickAction::skip()); });
    // Paste entries go through pasteEntry so they carry the current selection and current row.
    connect(entry(PickAction::Kind::PasteInLine, QStringLiteral("PasteMultiple1"),
                  QStringLiteral("Paste Selections In A Line"), QStringLiteral("Ctrl+Alt+V")),
            &QAction::triggered, this, [this] { pasteEntry(PickAction::Kind::PasteInLine); });
    connect(entry(PickAction::Kind::PastePerLine, QStringLiteral("PasteOnePerLine"),
                  QStringLiteral("Paste One Item Per Line"), {}),
            &QAction::triggered, this, [this] { pasteEntry(PickAction::Kind::PastePerLine); });
    connect(entry(PickAction::Kind::PasteEveryOtherLine, QStringLiteral("PasteOneEveryOtherLine1"),
                  QStringLiteral("Paste One Item Every Other Line"), {}),
            &QAction::triggered, this, [this] { pasteEntry(PickAction::Kind::PasteEveryOtherLine); });

    // The request position is in viewport coordinates and is mapped to global coordinates for the
    // popup.
    connect(m_list, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(m_list->viewport()->mapToGlobal(at)); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TDlgMenu::ListBoxSelectDblClick);

    // heightFor(0, 0) is 230, and subtracting 27 gives a 203-pixel height at the fixed 314-pixel
    // width.
    setFixedSize(DialogWidth, heightFor(0, 0) - TitleBarAllowance);
    WindowPlacementWidget::restore(this, PositionSection, true);
}

TDlgMenu::~TDlgMenu()
{
    WindowPlacementWidget::save(this, PositionSection);
}

int TDlgMenu::heightFor(int items, int mainWindowHeight)
{
    // For 20 items and a 700-pixel main window: 15*(20-12)+230 = 350, which is under 700-100 =
    // 600, so 350. For 50 items the result, 800, is capped to 600. The floor 27+2*16 = 59 leaves
    // 32 pixels after the title allowance is subtracted, room for two rows.
    int h = 230;
    if (items > 12)
        h = 15 * (items - 12) + 230;
    // A main window height of 0 means no cap.
    if (mainWindowHeight > 0 && h > mainWindowHeight - 100)
        h = mainWindowHeight - 100;
    return qMax(h, TitleBarAllowance + 2 * ItemHeight);
}

QAction* TDlgMenu::menuAction(PickAction::Kind kind) const
{
    // Returns nullptr for a kind that has no action.
    return m_actions.value(int(kind));
}

void TDlgMenu::ShowTheList(const PickRequest& request)
{
    // The old selection is read as row numbers before clear() drops the items, then reapplied by
    // row. Rows beyond the new count are ignored.
    QList<int> keep;
    if (request.repeated)
        keep = selectedRows();
    m_list->clear();
    m_list->setSelectionMode(request.multiSelect ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
    for (const QString& text : request.items) {
        auto* item = new QListWidgetItem(text, m_list);
        // A width of 0 leaves the row width to the view.
        item->setSizeHint(QSize(0, ItemHeight));
    }
    for (int row : keep)
        if (row >= 0 && row < m_list->count())
            m_list->item(row)->setSelected(true);
    setWindowTitle(request.caption.isEmpty() ? QStringLiteral("Select") : request.caption);
    // Context made only of whitespace counts as none. Other context is kept untrimmed.
    m_contextText = request.context.trimmed().isEmpty() ? QString() : request.context;
    // The flag is set before the dialog shows, so any action reported from then on is accepted.
    m_waiting = true;
    // FormShow must run after the items and context are set, because it measures them.
    FormShow();
    show();
    raise();
    activateWindow();
    m_list->setFocus();
}

void TDlgMenu::FormShow()
{
    // Without a parent, the height is 0 and the list's height is not capped.
    const int mainHeight = parentWidget() ? parentWidget()->height() : 0;
    // As wide as the longest item, up to the screen's width; an item that still does not fit
    // shows whole as its tooltip.
    const QFontMetrics fm(m_list->font());
    int widest = 0;
    for (int i = 0; i < m_list->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(m_list->item(i)->text()));
    // The width allowance covers the frame on both sides, the scroll bar, four focus margins and
    // 12 pixels of padding.
    const int chrome = 2 * m_list->frameWidth() + m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                       4 * m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    const QScreen* screen = parentWidget() && parentWidget()->screen() ? parentWidget()->screen() : this->screen();
    const int screenWidth = screen ? screen->availableGeometry().width() : DialogWidth;
    // If the widest item measures 400 pixels and chrome is 40, the width is 440, clamped between
    // 314 and the screen width. A screen narrower than 314 still gets 314.
    const int width = std::clamp(widest + chrome, DialogWidth, std::max(DialogWidth, screenWidth));
    const int room = width - chrome;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        // Only items wider than the room left for text get their full text as a tooltip.
        item->setToolTip(fm.horizontalAdvance(item->text()) > room ? item->text() : QString());
    }
    int extra = 0;
    if (m_contextText.isEmpty()) {
        m_context->hide();
    } else {
        const QFontMetrics cm(m_context->font());
        // Eliding on the left keeps the end of the text, the words right before the insertion
        // point. The full text stays available as the tooltip.
        m_context->setText(cm.elidedText(m_contextText, Qt::ElideLeft, width - 10));
        m_context->setToolTip(m_contextText);
        m_context->show();
        extra = m_context->sizeHint().height();
    }
    // The label's height is added so the list keeps the height heightFor gives it.
    setFixedSize(width, heightFor(m_list->count(), mainHeight) - TitleBarAllowance + extra);
}

QList<int> TDlgMenu::selectedRows() const
{
    QList<int> rows;
    // selectedIndexes comes in no defined order, so the rows are sorted ascending.
    for (const QModelIndex& i : m_list->selectionModel()->selectedIndexes())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TDlgMenu::ListBoxSelectDblClick()
{
    const int current = m_list->currentRow();
    // With no current row nothing is reported, so the list stays open and still waiting.
    if (current < 0)
        return;
    report(PickAction::doubleClick(current, selectedRows()));
}

void TDlgMenu::pasteEntry(PickAction::Kind kind)
{
    // The selection may be empty. The request header describes how such a paste is retried with a
    // repeated request.
    report(PickAction::paste(kind, selectedRows(), m_list->currentRow()));
}

void TDlgMenu::report(const PickAction& action)
{
    // One action per list: a second click or the close box after a pick reports nothing.
    if (!m_waiting)
        return;
    // The dialog is disarmed and hidden before the emit. A slot that shows the next list from
    // inside actionChosen is therefore not hidden or disarmed afterwards.
    m_waiting = false;
    hide();
    Q_EMIT actionChosen(action);
}

void TDlgMenu::withdraw()
{
    // Nothing is emitted, so the waiting run never hears from this list.
    m_waiting = false;
    hide();
}

void TDlgMenu::closeEvent(QCloseEvent* event)
{
    // The event is accepted either way. Close is reported only if the list was still waiting.
    report(PickAction::close());
    event->accept();
}

void TDlgMenu::reject()
{
    // Escape is the close box.
    report(PickAction::close());
    // report has already hidden the dialog; the base reject still runs for the dialog's result.
    QDialog::reject();
}

bool TDlgMenu::eventFilter(QObject* watched, QEvent* event)
{
    // The list takes Ctrl+Alt+letter as typed text for its keyboard search; the menu's
    // shortcuts must win over that.
    if (watched == m_list &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (QAction* a : std::as_const(m_actions)) {
            if (a->shortcut().isEmpty() || a->shortcut() != pressed)
                continue;
            // Accepting ShortcutOverride keeps Qt's shortcut system from taking the key. The
            // KeyPress that follows triggers the action here, and returning true keeps the list's
            // search from seeing it.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                a->trigger();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDlgMenu::keyPressEvent(QKeyEvent* event)
{
    // Enter picks the current item, as a double click does; it never closes the list empty.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter and Return never fall through to QDialog, which would otherwise treat them as
        // accepting the dialog.
        ListBoxSelectDblClick();
        return;
    }
    // Escape reaches reject through here and reports Close.
    QDialog::keyPressEvent(event);
}
