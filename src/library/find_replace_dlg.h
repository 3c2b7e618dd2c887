#pragma once
// TFindReplaceDlg: "Replace in Macros", the modal dialog that replaces a text in the macros of
// the listed presentations, one occurrence at a time with a question or all at once.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDataModule1;

class TFindReplaceDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TFindReplaceDlg(TDataModule1& dm, QWidget* parent = nullptr);

    QLineEdit* findBox() const { return m_find; }
    QLineEdit* replacementBox() const { return m_replacement; }
    QCheckBox* promptBox() const { return m_prompt; }
    QPlainTextEdit* macroView() const { return m_view; }
    QPushButton* replaceButton() const { return m_replace; }
    QPushButton* replaceAllButton() const { return m_replaceAll; }
    QPushButton* closeButton() const { return m_close; }

    void BtnReplaceClick();
    void BtnReplaceAllClick();

private:
    void run(bool all);

    TDataModule1& m_dm;
    QLineEdit* m_find = nullptr;
    QLineEdit* m_replacement = nullptr;
    QCheckBox* m_prompt = nullptr;
    QPlainTextEdit* m_view = nullptr;
    QPushButton* m_replace = nullptr;
    QPushButton* m_replaceAll = nullptr;
    QPushButton* m_close = nullptr;
};
