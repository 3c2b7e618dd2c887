#pragma once
// TFindDlg: "Search Macros", the non-modal "Find" dialog that lists every presentation whose
// macro contains a text; clicking a name makes that presentation current in the diagnosis pane.

#include <QDialog>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TDataModule1;

class TFindDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TFindDlg(TDataModule1& dm, QWidget* parent = nullptr);

    QLineEdit* findBox() const { return m_find; }
    QPushButton* findButton() const { return m_findButton; }
    QPushButton* closeButton() const { return m_close; }
    QListWidget* results() const { return m_results; }

    void BtnFindClick();
    void ResultClick(QListWidgetItem* item);

protected:
    bool event(QEvent* event) override;

private:
    TDataModule1& m_dm;
    QLineEdit* m_find = nullptr;
    QPushButton* m_findButton = nullptr;
    QPushButton* m_close = nullptr;
    QListWidget* m_results = nullptr;
};
