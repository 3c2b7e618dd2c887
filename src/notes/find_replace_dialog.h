#pragma once
// TFindReplaceDialog: the modeless Find and Replace window over the active note. It reads the
// search text, the replacement and the match-case and whole-word choices, and asks for Find
// Next, Replace and Replace All; the editing commands carry them out.

#include "notes/find_replace.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TFindReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFindReplaceDialog(QWidget* parent = nullptr);

    QString findText() const;
    QString replaceText() const;
    NoteFindReplace::Options options() const;
    QLineEdit* findBox() const { return m_find; }
    QLineEdit* replaceBox() const { return m_replace; }
    QCheckBox* matchCaseBox() const { return m_matchCase; }
    QCheckBox* wholeWordBox() const { return m_wholeWord; }
    QPushButton* findNextButton() const { return m_findNext; }
    QPushButton* replaceButton() const { return m_replaceOne; }
    QPushButton* replaceAllButton() const { return m_replaceAll; }
    // While a macro runs the buttons wait.
    void setActionsEnabled(bool on);

Q_SIGNALS:
    void ReplaceDialog1Find();
    void ReplaceDialog1Replace();
    void ReplaceDialog1ReplaceAll();

private:
    void updateButtons();

    QLineEdit* m_find;
    QLineEdit* m_replace;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWord;
    QPushButton* m_findNext;
    QPushButton* m_replaceOne;
    QPushButton* m_replaceAll;
    bool m_enabled = true;
};
