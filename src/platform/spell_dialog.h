#pragma once
// TSpellDialog: the interactive spelling check. It shows each misspelt word in its context
// with suggestions and offers Change, Change All, Ignore, Ignore All, Add to Dictionary and
// Cancel; the session does the work, the dialog only shows it.

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;
class SpellSession;

class TSpellDialog : public QDialog
{
    Q_OBJECT
public:
    // `show` is called with the current word's range so the caller can select it in its field.
    TSpellDialog(SpellSession& session, std::function<void(int start, int length)> show,
                 QWidget* parent = nullptr);

    // Shows the session's current word; the session must be at a word.
    void showWord();

    QLineEdit* changeTo() const { return m_changeTo; }
    QListWidget* suggestionList() const { return m_suggestions; }
    QTextBrowser* contextView() const { return m_context; }
    QPushButton* button(const QString& objectName) const;

private:
    void ChangeClick();
    void ChangeAllClick();
    void IgnoreClick();
    void IgnoreAllClick();
    void AddClick();
    void advance();

    SpellSession& m_session;
    std::function<void(int, int)> m_show;
    QTextBrowser* m_context = nullptr;
    QLineEdit* m_changeTo = nullptr;
    QListWidget* m_suggestions = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_changeAll = nullptr;
};
