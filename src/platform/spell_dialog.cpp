/*
 * Shows a modal dialog that walks a SpellSession through its misspelt words. showWord displays the
 * session's current word inside its surrounding text, fills the suggestions and the replacement
 * field, and calls back so the caller can show the word in its own editor. Each button passes the
 * user's choice to the session and then calls advance, which shows the next word or closes the
 * dialog as accepted when there is none. Cancel closes it as rejected. The constructor shows no
 * word itself.
 */
#include "platform/spell_dialog.h"

#include "platform/prompter.h"
#include "platform/spell_checker.h"
#include "platform/spell_session.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace
{
// Passed to the session's context as its radius; the offset it returns marks where the word starts
// inside that context.
constexpr int ContextRadius = 60;
}

// The session is kept by reference and must outlive the dialog; show may be empty.
TSpellDialog::TSpellDialog(SpellSession& session, std::function<void(int, int)> show, QWidget* parent)
    : QDialog(parent), m_session(session), m_show(std::move(show))
{
    setObjectName(QStringLiteral("SpellDialog"));
    setWindowTitle(QStringLiteral("Spell Check"));
    setModal(true);

    auto* grid = new QGridLayout(this);
    auto* notFound = new QLabel(QStringLiteral("Not in dictionary:"), this);
    m_context = new QTextBrowser(this);
    m_context->setObjectName(QStringLiteral("SpellContext"));
    // Four lines of text plus 12 pixels for the frame and margins.
    m_context->setFixedHeight(m_context->fontMetrics().lineSpacing() * 4 + 12);
    // Without focus, the context view never takes Tab or keys from the edit field and the buttons.
    m_context->setFocusPolicy(Qt::NoFocus);
    auto* changeLabel = new QLabel(QStringLiteral("Change &to:"), this);
    m_changeTo = new QLineEdit(this);
    m_changeTo->setObjectName(QStringLiteral("ChangeTo"));
    changeLabel->setBuddy(m_changeTo);
    auto* suggestLabel = new QLabel(QStringLiteral("Su&ggestions:"), this);
    m_suggestions = new QListWidget(this);
    m_suggestions->setObjectName(QStringLiteral("Suggestions"));
    suggestLabel->setBuddy(m_suggestions);

    auto makeButton = [this](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // With auto-default off on each button, Enter always triggers Change, the default, rather
        // than whichever button has focus.
        b->setAutoDefault(false);
        return b;
    };
    m_change = makeButton(QStringLiteral("&Change"), QStringLiteral("ChangeButton"));
    m_change->setDefault(true);
    m_changeAll = makeButton(QStringLiteral("Change A&ll"), QStringLiteral("ChangeAllButton"));
    QPushButton* ignore = makeButton(QStringLiteral("&Ignore"), QStringLiteral("IgnoreButton"));
    QPushButton* ignoreAll = makeButton(QStringLiteral("I&gnore All"), QStringLiteral("IgnoreAllButton"));
    QPushButton* add = makeButton(QStringLiteral("&Add to Dictionary"), QStringLiteral("AddButton"));
    QPushButton* cancel = makeButton(QStringLiteral("Cancel"), QStringLiteral("CancelButton"));

    grid->addWidget(notFound, 0, 0, 1, 2);
    grid->addWidget(m_context, 1, 0, 1, 2);
    grid->addWidget(changeLabel, 2, 0, 1, 2);
    grid->addWidget(m_changeTo, 3, 0);
    grid->addWidget(suggestLabel, 4, 0);
    // The list spans rows 5 to 10 beside the button column; the stretch of row 9 pushes Cancel to
    // the bottom.
    grid->addWidget(m_suggestions, 5, 0, 6, 1);
    grid->addWidget(m_change, 3, 1);
    grid->addWidget(m_changeAll, 5, 1);
    grid->addWidget(ignore, 6, 1);
    grid->addWidget(ignoreAll, 7, 1);
    grid->addWidget(add, 8, 1);
    grid->addWidget(cancel, 10, 1);
    grid->setRowStretch(9, 1);

    connect(m_change, &QPushButton::clicked, this, &TSpellDialog::ChangeClick);
    connect(m_changeAll, &QPushButton::clicked, this, &TSpellDialog::ChangeAllClick);
    connect(ignore, &QPushButton::clicked, this, &TSpellDialog::IgnoreClick);
    connect(ignoreAll, &QPushButton::clicked, this, &TSpellDialog::IgnoreAllClick);
    connect(add, &QPushButton::clicked, this, &TSpellDialog::AddClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Choosing a suggestion copies it into the field; a double click changes the word at once.
    connect(m_suggestions, &QListWidget::currentTextChanged, m_changeTo, &QLineEdit::setText);
    connect(m_suggestions, &QListWidget::itemDoubleClicked, this, &TSpellDialog::ChangeClick);
    // An empty field disables both change buttons; their handlers check for an empty field as
    // well.
    connect(m_changeTo, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_change->setEnabled(!text.isEmpty());
        m_changeAll->setEnabled(!text.isEmpty());
    });
    resize(480, 340);
}

QPushButton* TSpellDialog::button(const QString& objectName) const
{
    // Null when no button has that object name, such as "IgnoreButton".
    return findChild<QPushButton*>(objectName);
}

void TSpellDialog::showWord()
{
    int offset = 0;
    const QString context = m_session.context(ContextRadius, &offset);
    const QString word = m_session.word();
    // The three parts are escaped separately, so markup in the text shows literally and only the
    // word is set in bold red. For context "the patinet was", offset 4 and word "patinet", this
    // gives "the ", the coloured word, then " was".
    m_context->setHtml(QStringLiteral("%1<span style=\"color:#c00000; font-weight:bold\">%2</span>%3")
                           .arg(context.left(offset).toHtmlEscaped(), word.toHtmlEscaped(),
                                context.mid(offset + word.size()).toHtmlEscaped()));
    const QStringList suggestions = m_session.suggestions();
    m_suggestions->clear();
    m_suggestions->addItems(suggestions);
    // Without suggestions, the field holds the word itself so the user can correct it by hand.
    if (suggestions.isEmpty()) {
        m_changeTo->setText(word);
    } else {
        m_suggestions->setCurrentRow(0);
        m_changeTo->setText(suggestions.first());
    }
    m_changeTo->setFocus();
    // With the text selected, typing replaces it.
    m_changeTo->selectAll();
    // The caller gets the word's start and length, for example to select it in the editor.
    if (m_show)
        m_show(m_session.wordStart(), m_session.wordLength());
}

void TSpellDialog::advance()
{
    // When no words are left, the dialog closes with the Accepted result.
    if (m_session.next())
        showWord();
    else
        accept();
}

void TSpellDialog::ChangeClick()
{
    const QString to = m_changeTo->text();
    if (to.isEmpty())
        return;
    m_session.change(to);
    advance();
}

void TSpellDialog::ChangeAllClick()
{
    const QString to = m_changeTo->text();
    if (to.isEmpty())
        return;
    m_session.changeAll(to);
    advance();
}

void TSpellDialog::IgnoreClick()
{
    m_session.ignore();
    advance();
}

void TSpellDialog::IgnoreAllClick()
{
    m_session.ignoreAll();
    advance();
}

void TSpellDialog::AddClick()
{
    // On failure the error is shown and the dialog stays on the same word.
    if (!m_session.addToDictionary()) {
        Prompter::current().error(m_session.checker().notAddedMessage());
        return;
    }
    advance();
}
