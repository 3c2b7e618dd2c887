#pragma once
// TFormPtHistoryTemplate: the "Patient History Template" questionnaire, opened modally from the
// patient data form. The user takes a social history and a list of medical problems by
// clicking; it is accepted when the answers are to be transferred (HistoryTemplate does it).

#include "record/history_template.h"

#include <QDialog>
#include <QHash>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

class TFormPtHistoryTemplate : public QDialog
{
    Q_OBJECT
public:
    explicit TFormPtHistoryTemplate(QWidget* parent = nullptr);
    ~TFormPtHistoryTemplate() override;

    HistoryTemplate::Answers answers() const;

    // A choice of a group by its caption ("Smokes", "Widow(er)"...).
    QAbstractButton* choice(const QString& group, const QString& caption) const;
    QCheckBox* problem(const QString& caption) const;
    QCheckBox* faithBox() const { return m_faith; }
    QLineEdit* tobaccoText() const { return m_tobaccoText; }
    QLineEdit* alcoholText() const { return m_alcoholText; }
    QLineEdit* jobText() const { return m_job; }
    QLineEdit* faithText() const { return m_faithText; }
    QPushButton* transferButton() const { return m_transfer; }
    QPushButton* cancelButton() const { return m_cancel; }

    void TransferDataClick(); // accepts
    void CancelClick();       // rejects without a question

protected:
    // The close box: "Do you want to transfer data?" unless a button has answered.
    void reject() override;
    void changeEvent(QEvent* event) override;

private:
    QButtonGroup* addGroup(const QString& title, const QStringList& captions, int columns, QWidget* parent);

    QHash<QString, QButtonGroup*> m_groups;
    QHash<QString, QCheckBox*> m_problems;
    QLineEdit* m_tobaccoText = nullptr;
    QLineEdit* m_alcoholText = nullptr;
    QLineEdit* m_job = nullptr;
    QCheckBox* m_faith = nullptr;
    QLineEdit* m_faithText = nullptr;
    QPushButton* m_transfer = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_answered = false;
};
