#pragma once
// TMacroFindDialog: the macro editor's find and replace dialog: a find text, a replace text,
// the options whole word and match case, and Find Next, Replace and Replace All. It only reports
// what the user asked; the editor runs the search.

#include "library/macro_text_search.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TMacroFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TMacroFindDialog(QWidget* parent = nullptr);

    TextSearchOptions options() const;
    QLineEdit* findBox() const { return m_find; }
    QLineEdit* replaceBox() const { return m_replace; }
    QCheckBox* wholeWordBox() const { return m_wholeWord; }
    QCheckBox* matchCaseBox() const { return m_matchCase; }
    QPushButton* findNextButton() const { return m_findNext; }
    QPushButton* replaceButton() const { return m_replaceOne; }
    QPushButton* replaceAllButton() const { return m_replaceAll; }

Q_SIGNALS:
    void findNextRequested();
    void replaceRequested(bool all);

private:
    void updateButtons();

    QLineEdit* m_find = nullptr;
    QLineEdit* m_replace = nullptr;
    QCheckBox* m_wholeWord = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QPushButton* m_findNext = nullptr;
    QPushButton* m_replaceOne = nullptr;
    QPushButton* m_replaceAll = nullptr;
};
