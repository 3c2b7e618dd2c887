/*
 * Runs a non-modal window that lists the macros containing a text and selects one when clicked.
 * Typing enables Find. Find fills the list from LibrarySearch::findMacros over the data module's
 * table, and clicking a name calls LibrarySearch::selectByName on the same table. Errors from
 * either step are shown through Prompter and leave the window open. Close only hides it, so the
 * window and its last list remain for the next showing.
 */
#include "library/find_dlg.h"

#include "app/help_topics.h"
#include "app/help_window.h"
#include "library/library_search.h"
#include "platform/errors.h"
#include "platform/prompter.h"
#include "platform/spelling.h"
#include "store/data_module.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TFindDlg::TFindDlg(TDataModule1& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_dm(dm)
{
    setObjectName(QStringLiteral("FindDlg"));
    setWindowTitle(QStringLiteral("Find"));
    // Being non-modal, the window leaves the rest of the application usable while it is open.
    setModal(false);
    setProperty("helpContext", HelpContext::SearchMacros);

    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindText"));
    m_find->setToolTip(QStringLiteral("Enter the text to be found."));
    Spelling::attach(m_find);
    m_findButton = new QPushButton(QStringLiteral("&Find"), this);
    m_findButton->setObjectName(QStringLiteral("BtnFind"));
    m_findButton->setDefault(true);
    m_findButton->setToolTip(QStringLiteral("Start the find."));
    // Find starts disabled, and the textChanged handler keeps it enabled only while the box holds
    // text, so the button never runs an empty search.
    m_findButton->setEnabled(false);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    m_close->setObjectName(QStringLiteral("BtnClose"));
    m_close->setAutoDefault(false);
    m_close->setToolTip(QStringLiteral("Exit without doing a find."));
    m_results = new QListWidget(this);
    m_results->setObjectName(QStringLiteral("MacrosContainingText"));

    auto* label = new QLabel(QStringLiteral("Find Text"), this);
    label->setBuddy(m_find);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_findButton);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_find);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(QStringLiteral("Macros Containing Text"), this));
    layout->addWidget(m_results, 1);

    connect(m_find, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_findButton->setEnabled(!text.isEmpty()); });
    connect(m_findButton, &QPushButton::clicked, this, &TFindDlg::BtnFindClick);
    // Close only hides the window: the typed text and the list are kept.
    connect(m_close, &QPushButton::clicked, this, &QDialog::hide);
    connect(m_results, &QListWidget::itemClicked, this, &TFindDlg::ResultClick);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [] { showHelpTopic(HelpContext::SearchMacros); });
    resize(320, 380);
}

bool TFindDlg::event(QEvent* event)
{
    // Every activation, such as switching back from another window, puts the focus in the find
    // box.
    if (event->type() == QEvent::WindowActivate)
        m_find->setFocus();
    return QDialog::event(event);
}

void TFindDlg::BtnFindClick()
{
    // The list is cleared first, so a failed search leaves it empty rather than showing the
    // previous results.
    m_results->clear();
    try {
        m_results->addItems(LibrarySearch::findMacros(m_dm.kbmTableDx(), m_find->text()));
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
}

void TFindDlg::ResultClick(QListWidgetItem* item)
{
    // A null item is ignored.
    if (!item)
        return;
    try {
        LibrarySearch::selectByName(m_dm.kbmTableDx(), item->text());
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
}
