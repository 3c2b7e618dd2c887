/*
 * Builds a modeless find-and-replace dialog whose buttons only emit signals and never touch any
 * text. Find Next emits findNextRequested, Replace and Replace All emit replaceRequested with
 * false and true, and Cancel only hides the dialog. Whoever handles those signals reads the
 * current field and checkbox values through options(). The three action buttons stay disabled
 * while the find text is empty.
 */
#include "library/macro_find_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TMacroFindDialog::TMacroFindDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("MacroFindDialog"));
    setWindowTitle(QStringLiteral("Find or Replace"));
    // Modeless, so the editor stays usable while the dialog is open.
    setModal(false);

    auto* fields = new QFormLayout;
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindText"));
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("ReplaceText"));
    fields->addRow(QStringLiteral("Fi&nd what:"), m_find);
    fields->addRow(QStringLiteral("Re&place with:"), m_replace);
    m_wholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"), this);

    m_findNext = new QPushButton(QStringLiteral("&Find Next"), this);
    // Enter in either field triggers Find Next, because it is the default button.
    m_findNext->setDefault(true);
    m_replaceOne = new QPushButton(QStringLiteral("&Replace"), this);
    // Without auto-default, a focused button would take over Enter from Find Next.
    m_replaceOne->setAutoDefault(false);
    m_replaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    m_replaceAll->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(m_wholeWord);
    left->addWidget(m_matchCase);
    left->addStretch();
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_findNext, m_replaceOne, m_replaceAll, cancel})
        buttons->addWidget(b);
    buttons->addStretch();
    // Passing this installs the row as the dialog's layout, and the row takes ownership of both
    // columns.
    auto* row = new QHBoxLayout(this);
    row->addLayout(left, 1);
    row->addLayout(buttons);

    connect(m_findNext, &QPushButton::clicked, this, &TMacroFindDialog::findNextRequested);
    connect(m_replaceOne, &QPushButton::clicked, this, [this] { Q_EMIT replaceRequested(false); });
    connect(m_replaceAll, &QPushButton::clicked, this, [this] { Q_EMIT replaceRequested(true); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    connect(m_find, &QLineEdit::textChanged, this, &TMacroFindDialog::updateButtons);
    // textChanged does not fire for the empty starting text, so the buttons are disabled here
    // explicitly.
    updateButtons();
}

TextSearchOptions TMacroFindDialog::options() const
{
    // The values are read from the widgets on every call, so a signal handler sees them as they
    // are when it runs.
    return {m_find->text(), m_replace->text(), m_wholeWord->isChecked(), m_matchCase->isChecked()};
}

void TMacroFindDialog::updateButtons()
{
    // Only an empty find text disables the buttons; a find text of spaces still enables them.
    const bool any = !m_find->text().isEmpty();
    for (QPushButton* b : {m_findNext, m_replaceOne, m_replaceAll})
        b->setEnabled(any);
}
