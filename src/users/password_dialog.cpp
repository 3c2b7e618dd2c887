/*
 * Builds the password dialog's two masked boxes and its OK and Cancel buttons, and hands each OK
 * to its PasswordCheck, which decides every outcome. The dialog itself only shows the mode's
 * texts, empties the boxes and closes. The constructor calls showMode to take the first mode's
 * title and labels. OK either accepts the dialog, or, after a switch of mode, shows the new mode's
 * texts, and in every case that keeps the dialog open it empties both boxes and puts the focus
 * back in the first. Cancel and Escape both end in QDialog::reject, which leaves passwordAccepted
 * as the check last set it.
 */
#include "users/password_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFormPassword::TFormPassword(PasswordCheck::Mode mode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_check(mode)
{
    setObjectName(QStringLiteral("FormPassword"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // Makes one label and box pair. setBuddy ties the label's shortcut to its box, and the pairs
    // enter the vertical layout in call order, so the first box sits above the second.
    auto box = [this, layout](QLabel*& label, QLineEdit*& edit, const char* name, const QString& hint) {
        label = new QLabel(this);
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setEchoMode(QLineEdit::Password);
        edit->setToolTip(hint);
        edit->setMinimumWidth(260);
        label->setBuddy(edit);
        layout->addWidget(label);
        layout->addWidget(edit);
    };
    box(m_firstLabel, m_first, "FirstPassword", QStringLiteral("Enter Password"));
    box(m_secondLabel, m_second, "SecondPassword", QStringLiteral("Enter password again."));

    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &TFormPassword::OKBtnClick);
    connect(m_cancel, &QPushButton::clicked, this, &TFormPassword::CancelBtnClick);
    showMode();
    // SetFixedSize holds the dialog at its layout's size hint, so the dialog resizes itself when
    // showMode later hides the second box or widens the first.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormPassword::showMode()
{
    setWindowTitle(m_check.title());
    m_firstLabel->setText(m_check.firstLabel());
    m_secondLabel->setText(m_check.secondLabel());
    m_secondLabel->setVisible(m_check.secondShown());
    m_second->setVisible(m_check.secondShown());
    // Wide enough for the title bar to show the whole title next to its buttons.
    QFont titleFont = font();
    titleFont.setBold(true);
    // For example, a title whose bold width is 200 px gives a width of 300, while a short title
    // keeps the 260 px floor.
    m_first->setMinimumWidth(qMax(260, QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 100));
}

void TFormPassword::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // At start-up the main window is not shown yet: the dialog opens in the middle of the screen.
    const QWidget* owner = parentWidget();
    // With a visible owner, Qt's own placement of the dialog over its parent stays as it is.
    if (owner && owner->isVisible())
        return;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame rectangle includes the title bar, so the whole window is centred and not just
        // its contents.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TFormPassword::OKBtnClick()
{
    const PasswordCheck::Result result = m_check.ok(m_first->text(), m_second->text());
    if (result == PasswordCheck::Result::Closes) {
        accept();
        return;
    }
    if (result == PasswordCheck::Result::SwitchedToSet)
        showMode();
    // Reached for StaysOpen and for SwitchedToSet, so a new mode always starts with empty boxes.
    m_first->clear();
    m_second->clear();
    m_first->setFocus();
}

void TFormPassword::CancelBtnClick()
{
    // This calls the base class, because calling reject() here would run the override and loop
    // back into CancelBtnClick.
    QDialog::reject();
}

// QDialog calls reject on Escape, so Escape takes the same path as the Cancel button.
void TFormPassword::reject()
{
    CancelBtnClick();
}
