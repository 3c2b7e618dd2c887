/*
 * Runs the modal window for replacing a text across the macros in the data module's table. Replace
 * and Replace All both call run() with an "all" flag. run() hands the find text, the replacement,
 * the prompt choice and that flag to MacroReplaceRun. For each match, MacroReplaceRun calls back
 * with the macro text, a position and a length, so the read-only view can show the match selected.
 * An error is shown and leaves the dialog open; a CloseDialog outcome accepts it.
 */
#include "library/find_replace_dlg.h"

#include "app/help_topics.h"
#include "app/help_window.h"
#include "library/library_search.h"
#include "platform/errors.h"
#include "platform/prompter.h"
#include "platform/spelling.h"
#include "store/data_module.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TFindReplaceDlg::TFindReplaceDlg(TDataModule1& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_dm(dm)
{
    setObjectName(QStringLiteral("FindReplaceDlg"));
    setWindowTitle(QStringLiteral("Replace in Macros"));
    setModal(true);
    setProperty("helpContext", HelpContext::SearchMacros);

    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindText"));
    m_replacement = new QLineEdit(this);
    m_replacement->setObjectName(QStringLiteral("ReplacementText"));
    for (QLineEdit* e : {m_find, m_replacement}) {
        e->setToolTip(QStringLiteral("Enter the text to be found."));
        Spelling::attach(e);
    }
    m_prompt = new QCheckBox(QStringLiteral("Prompt before replacing"), this);
    m_prompt->setObjectName(QStringLiteral("PromptBox"));
    // Prompting before each replacement is on unless the user clears it.
    m_prompt->setChecked(true);
    m_view = new QPlainTextEdit(this);
    m_view->setObjectName(QStringLiteral("MacroView"));
    m_view->setReadOnly(true);
    // The match stays shown selected while a question has the focus.
    QPalette p = m_view->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    m_view->setPalette(p);

    m_replace = new QPushButton(QStringLiteral("&Replace"), this);
    m_replace->setObjectName(QStringLiteral("BtnReplace"));
    m_replace->setDefault(true);
    m_replaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    m_replaceAll->setObjectName(QStringLiteral("BtnReplaceAll"));
    m_replaceAll->setAutoDefault(false);
    // Both buttons stay disabled until the find box holds text; the textChanged handler enables
    // and disables them together.
    for (QPushButton* b : {m_replace, m_replaceAll}) {
        b->setToolTip(QStringLiteral("Start the find."));
        b->setEnabled(false);
    }
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    m_close->setObjectName(QStringLiteral("BtnClose"));
    m_close->setAutoDefault(false);
    m_close->setToolTip(QStringLiteral("Exit without doing a find."));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Find Text"), this));
    layout->addWidget(m_find);
    layout->addWidget(new QLabel(QStringLiteral("Replacement Text"), this));
    layout->addWidget(m_replacement);
    layout->addWidget(m_prompt);
    layout->addWidget(m_view, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_replace, m_replaceAll, m_close})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(m_find, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_replace->setEnabled(!text.isEmpty());
        m_replaceAll->setEnabled(!text.isEmpty());
    });
    connect(m_replace, &QPushButton::clicked, this, &TFindReplaceDlg::BtnReplaceClick);
    connect(m_replaceAll, &QPushButton::clicked, this, &TFindReplaceDlg::BtnReplaceAllClick);
    // Close rejects the dialog, unlike the Find window, which only hides.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [] { showHelpTopic(HelpContext::SearchMacros); });
    resize(460, 420);
}

void TFindReplaceDlg::BtnReplaceClick()
{
    run(false);
}

void TFindReplaceDlg::BtnReplaceAllClick()
{
    run(true);
}

void TFindReplaceDlg::run(bool all)
{
    MacroReplaceRun replace(m_dm.kbmTableDx(), [this](const QString& macro, int position, int length) {
        // The view shows a CR LF line end as one break: positions after it move back by one.
        const qsizetype before = QStringView(macro).left(position).count(QStringLiteral("\r\n"));
        position -= int(before);
        QString shown = macro;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The view is reloaded only when the macro shown changes, so further matches in the same
        // macro only move the selection.
        if (m_view->toPlainText() != shown)
            m_view->setPlainText(shown);
        QTextCursor c(m_view->document());
        c.setPosition(position);
        c.setPosition(position + length, QTextCursor::KeepAnchor);
        m_view->setTextCursor(c);
        m_view->ensureCursorVisible();
    });
    // This default is never read when run() throws, because the catch returns.
    MacroReplaceRun::Outcome outcome = MacroReplaceRun::Outcome::DialogStaysOpen;
    try {
        outcome = replace.run(m_find->text(), m_replacement->text(), m_prompt->isChecked(), all);
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
        return;
    }
    // Only a CloseDialog outcome closes the dialog; any other outcome leaves it open for another
    // run.
    if (outcome == MacroReplaceRun::Outcome::CloseDialog)
        accept();
}
