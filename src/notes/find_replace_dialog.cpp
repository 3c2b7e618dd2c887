/*
 * Builds the modeless Find and Replace tool window and hands out its boxes, check boxes and
 * buttons; it does no searching itself. Each of the three action buttons only emits its matching
 * signal. Whatever is connected to those signals reads findText, replaceText and options and does
 * the work. The buttons are enabled only while the search box holds text and setActionsEnabled has
 * not switched them off.
 */
#include "notes/find_replace_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFindReplaceDialog::TFindReplaceDialog(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("ReplaceDialog1"));
    setWindowTitle(QStringLiteral("Find and Replace"));
    setModal(false);
    auto* grid = new QGridLayout(this);
    auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindWhat"));
    findLabel->setBuddy(m_find);
    auto* replaceLabel = new QLabel(QStringLiteral("Re&place with:"), this);
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("ReplaceWith"));
    replaceLabel->setBuddy(m_replace);
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    m_wholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    m_findNext = new QPushButton(QStringLiteral("&Find Next"), this);
    // Find Next is the default button, so Enter in either box triggers it. The other buttons have
    // autoDefault turned off, so taking the focus does not make them the Enter target.
    m_findNext->setDefault(true);
    m_replaceOne = new QPushButton(QStringLiteral("&Replace"), this);
    m_replaceOne->setAutoDefault(false);
    m_replaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    m_replaceAll->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);

    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_find, 0, 1);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(m_replace, 1, 1);
    // The two check boxes span columns 0 and 1 of their rows, which keeps column 2 free for the
    // buttons down all four rows.
    grid->addWidget(m_wholeWord, 2, 0, 1, 2);
    grid->addWidget(m_matchCase, 3, 0, 1, 2);
    grid->addWidget(m_findNext, 0, 2);
    grid->addWidget(m_replaceOne, 1, 2);
    grid->addWidget(m_replaceAll, 2, 2);
    grid->addWidget(cancel, 3, 2);

    connect(m_findNext, &QPushButton::clicked, this, &TFindReplaceDialog::ReplaceDialog1Find);
    connect(m_replaceOne, &QPushButton::clicked, this, &TFindReplaceDialog::ReplaceDialog1Replace);
    connect(m_replaceAll, &QPushButton::clicked, this, &TFindReplaceDialog::ReplaceDialog1ReplaceAll);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(m_find, &QLineEdit::textChanged, this, &TFindReplaceDialog::updateButtons);
    // Runs once at construction: the search box starts empty, so the three buttons start disabled.
    updateButtons();
}

QString TFindReplaceDialog::findText() const
{
    return m_find->text();
}

QString TFindReplaceDialog::replaceText() const
{
    return m_replace->text();
}

NoteFindReplace::Options TFindReplaceDialog::options() const
{
    // The brace order follows Options' fields: matchCase first, wholeWord second.
    return {m_matchCase->isChecked(), m_wholeWord->isChecked()};
}

void TFindReplaceDialog::setActionsEnabled(bool on)
{
    m_enabled = on;
    updateButtons();
}

void TFindReplaceDialog::updateButtons()
{
    // Both conditions must hold. For example, after setActionsEnabled(false), typing into the
    // search box calls this again through textChanged, but m_enabled keeps the buttons off until
    // setActionsEnabled(true).
    const bool can = m_enabled && !m_find->text().isEmpty();
    m_findNext->setEnabled(can);
    m_replaceOne->setEnabled(can);
    m_replaceAll->setEnabled(can);
}
