#pragma once
// TPrintSetupDlg: Print Setup: which installed printer notes go to, and that printer's paper
// and orientation through the system's page setup dialog.

#include <QDialog>

class QComboBox;
class QPrinter;

class TPrintSetupDlg : public QDialog
{
    Q_OBJECT
public:
    TPrintSetupDlg(QPrinter& printer, QWidget* parent = nullptr);
    QComboBox* printerBox() const { return m_printers; }

private:
    void accepted();
    void properties();
    QPrinter& m_printer;
    QComboBox* m_printers = nullptr;
};
