#pragma once
// TFormPassword: the small dialog that sets, asks for and changes the login password. Its mode
// is chosen when it is made; what OK does is PasswordCheck's.

#include "users/login_password.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFormPassword : public QDialog
{
    Q_OBJECT
public:
    explicit TFormPassword(PasswordCheck::Mode mode, QWidget* parent = nullptr);

    PasswordCheck::Mode mode() const { return m_check.mode(); }
    // The login may go on (login mode), or the master password cleared the password.
    bool passwordAccepted() const { return m_check.accepted(); }

    QLineEdit* firstBox() const { return m_first; }
    QLineEdit* secondBox() const { return m_second; }
    QLabel* firstLabel() const { return m_firstLabel; }
    QLabel* secondLabel() const { return m_secondLabel; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void OKBtnClick();
    void CancelBtnClick();
    void reject() override; // Escape is Cancel

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showMode();

    PasswordCheck m_check;
    QLabel* m_firstLabel = nullptr;
    QLineEdit* m_first = nullptr;
    QLabel* m_secondLabel = nullptr;
    QLineEdit* m_second = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
