/*
 * Keeps a floating, always-on-top tool window of tabbed plain-text pages, one per caption, from
 * which the user selects part of a macro and asks for it to be run. NewMacroPage either returns to
 * the page whose tab caption matches or adds a new NoteEditor page. selectedPart reads the
 * selection on the current page, and BtnTransferClick emits it through runRequested. removeTab
 * does not delete a page, so the code deletes each removed page itself. The window's placement is
 * restored in the constructor and saved in the destructor under one settings section.
 */
#include "macro/paste_macro_form.h"

#include "app/window_placement_widget.h"
#include "platform/note_editor.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The settings key that restore and save share; both calls must use the same name for a saved
// position to come back.
const QString PositionSection = QStringLiteral("PartialMacroPositon");
constexpr int MinimumWidth = 327;
} // namespace

TPasteMacroForm::TPasteMacroForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PasteMacroForm"));
    setWindowTitle(QStringLiteral("Run Selected Macro Part"));
    setMinimumWidth(MinimumWidth);
    resize(460, 420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    // Qt's tab bar keeps one row; scroll buttons reach the pages that do not fit.
    m_pages->tabBar()->setUsesScrollButtons(true);
    // Tabs keep the width of their text instead of stretching across the bar.
    m_pages->tabBar()->setExpanding(false);
    m_pages->tabBar()->setDrawBase(false);
    m_pages->setStyleSheet(QStringLiteral("QTabBar::tab:hover { text-decoration: underline; }"));
    layout->addWidget(m_pages, 1);

    auto* buttons = new QHBoxLayout;
    // Creates a named button, wires its clicked signal to a member handler and appends it to the
    // button row. The lambda captures the row by reference, so it is only valid inside this
    // constructor.
    auto add = [&](const char* name, const QString& caption, void (TPasteMacroForm::*handler)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
    };
    add("BtnTransfer", QStringLiteral("Run &Selected Part"), &TPasteMacroForm::BtnTransferClick);
    add("BtnCloseTab", QStringLiteral("&Close Active Tab"), &TPasteMacroForm::BtnCloseTabClick);
    add("BtnHidePage", QStringLiteral("&Hide Page"), &TPasteMacroForm::BtnHidePageClick);
    layout->addLayout(buttons);

    WindowPlacementWidget::restore(this, PositionSection, true);
}

// Placement is saved only when the form is destroyed. Hiding it saves nothing.
TPasteMacroForm::~TPasteMacroForm() { WindowPlacementWidget::save(this, PositionSection); }

void TPasteMacroForm::NewMacroPage(const QString& caption, const QString& macroText, const QString& fontName,
                                   int fontSize)
{
    // A presentation already open here gets its page back, with the part selected in it; a
    // second page for it would only be a copy to choose between.
    for (int i = 0; i < m_pages->count(); ++i) {
        // Pages are matched by exact tab caption, and the first match wins.
        if (m_pages->tabText(i) != caption)
            continue;
        m_pages->setCurrentIndex(i);
        NoteEditor* open = pageEditor(i);
        // The stored text is replaced only while the user has not edited the page, so edits made
        // on the page win over a changed macro. Resetting the modified flag keeps the refreshed
        // text counted as unedited, so a later call can refresh it again.
        if (open && !open->isModified() && open->toPlainText() != macroText) {
            open->setPlainText(macroText); // the macro was edited meanwhile
            open->setModified(false);
        }
        return;
    }
    auto* editor = new NoteEditor;
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->setAcceptRichText(false);
    editor->setDefaultFontName(fontName);
    // A size of zero or less falls back to 12.
    editor->setDefaultFontSize(fontSize > 0 ? fontSize : 12);
    const int index = m_pages->addTab(editor, caption);
    m_pages->setCurrentIndex(index);
    editor->clear();
    editor->setPlainText(macroText);
    // Marking the fresh text unmodified is what lets a later NewMacroPage with the same caption
    // refresh it.
    editor->setModified(false);
}

void TPasteMacroForm::clearAndHide()
{
    // Always removes tab 0 until none remain, deleting each page widget because removeTab leaves
    // it alive.
    while (m_pages->count() > 0) {
        QWidget* page = m_pages->widget(0);
        m_pages->removeTab(0);
        delete page;
    }
    hide();
}

int TPasteMacroForm::pageCount() const { return m_pages->count(); }

NoteEditor* TPasteMacroForm::pageEditor(int index) const { return qobject_cast<NoteEditor*>(m_pages->widget(index)); }

QString TPasteMacroForm::selectedPart() const
{
    NoteEditor* editor = pageEditor(m_pages->currentIndex());
    if (!editor)
        return QString();
    // selectedText returns paragraph breaks as U+2029 and line breaks as U+2028. Both become '\n'
    // so the run sees ordinary line ends. The result is empty when nothing is selected.
    QString text = editor->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void TPasteMacroForm::BtnTransferClick()
{
    // With no pages nothing is emitted. With a page but no selection, an empty string is still
    // emitted.
    if (pageCount() == 0)
        return;
    Q_EMIT runRequested(selectedPart());
}

void TPasteMacroForm::BtnCloseTabClick()
{
    // currentIndex is -1 when no tabs are left.
    const int index = m_pages->currentIndex();
    if (index < 0)
        return;
    QWidget* page = m_pages->widget(index);
    m_pages->removeTab(index);
    delete page;
}

void TPasteMacroForm::BtnHidePageClick() { hide(); }

void TPasteMacroForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // On each resize, caps the window at the available area of its current screen, or of the
    // primary screen when it has none.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        setMaximumSize(s->availableGeometry().size());
}
