/*
 * A modal dialog asking what becomes of the print queue, offering four radio buttons whose group
 * ids are read back as QueueDisposal values. It opens with Keep selected. OK reads the selection;
 * when it is Clear, a Yes/No warning must confirm it, and No turns it into Keep. m_choice only
 * changes in the OK handler, so any other way of closing the dialog leaves it at Keep; ask wraps
 * the whole exchange.
 */
#include "notes/queue_dialog.h"

#include "app/help_topics.h"
#include "app/help_window.h"
#include "platform/prompter.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TQueDlg::TQueDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QueDlg"));
    setWindowTitle(QStringLiteral("Confirmation"));
    setModal(true);
    setProperty("helpContext", HelpContext::PrintQueue);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Choose what you would like to do with the print queue."), this));
    auto* box = new QGroupBox(this);
    auto* items = new QVBoxLayout(box);
    m_group = new QButtonGroup(this);
    // The array index becomes the button id and is cast to QueueDisposal, so this order has to
    // follow that enum's numbering.
    const char* const captions[] = {"Print now then clear", "Save as A:\\Queue.RTF then clear",
                                    "Store on hard drive until queue reactivated", "Clear"};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(captions[i]), box);
        r->setObjectName(QStringLiteral("Choice%1").arg(i));
        m_group->addButton(r, i);
        items->addWidget(r);
    }
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("HelpBtn"));
    help->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TQueDlg::OKBtnClick);
    // Help opens the topic without closing the dialog.
    connect(help, &QPushButton::clicked, this, [] { showHelpTopic(HelpContext::PrintQueue); });
    layout->addWidget(buttons);
    // Preselects keeping the queue, so pressing Enter at once keeps it.
    select(QueueDisposal::Keep);
}

void TQueDlg::select(QueueDisposal choice)
{
    // button() gives null for an id no button has, and then the selection is left unchanged.
    if (QAbstractButton* b = m_group->button(int(choice)))
        b->setChecked(true);
}

QueueDisposal TQueDlg::selected() const
{
    const int id = m_group->checkedId();
    // With no button checked, -1 comes back and is read as Keep.
    return id < 0 ? QueueDisposal::Keep : QueueDisposal(id);
}

void TQueDlg::OKBtnClick()
{
    const QueueDisposal picked = selected();
    // Clearing deletes the queue unprinted, so it needs a Yes; No falls back to Keep rather than
    // reopening the choice.
    if (picked == QueueDisposal::Clear) {
        const Answer a = Prompter::current().message(
            MessageType::Warning, Buttons::YesNo,
            QStringLiteral("Are you sure you want to delete the print queue without printing \r\nit?"));
        m_choice = a == Answer::Yes ? QueueDisposal::Clear : QueueDisposal::Keep;
    } else {
        m_choice = picked;
    }
    accept();
}

QueueDisposal TQueDlg::ask(QWidget* parent)
{
    TQueDlg dialog(parent);
    dialog.exec();
    // Returns Keep when the dialog was closed without OK, e.g. by Escape.
    return dialog.choice();
}
