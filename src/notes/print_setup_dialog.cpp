/*
 * Lets the user pick the printer from the installed ones and edit its page layout, working on a
 * QPrinter shared with the caller. The list comes from PrinterList with its current entry
 * preselected. Properties first points the QPrinter at the selected printer, then opens the system
 * page setup on it. OK writes the selection both to PrinterList and to the QPrinter, while Cancel
 * writes neither, though a Properties visit has already changed the QPrinter.
 */
#include "notes/print_setup_dialog.h"

#include "platform/printers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

TPrintSetupDlg::TPrintSetupDlg(QPrinter& printer, QWidget* parent) : QDialog(parent), m_printer(printer)
{
    setObjectName(QStringLiteral("PrintSetupDlg"));
    setWindowTitle(QStringLiteral("Print Setup"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_printers = new QComboBox(this);
    m_printers->setObjectName(QStringLiteral("PrinterBox"));
    const PrinterList& list = PrinterList::current();
    m_printers->addItems(list.names());
    m_printers->setCurrentIndex(list.currentIndex());
    form->addRow(QStringLiteral("&Printer:"), m_printers);
    layout->addLayout(form);
    // With no printers the list is empty, so this hint is shown instead.
    if (m_printers->count() == 0)
        layout->addWidget(new QLabel(
            QStringLiteral("No printer is installed. Add one in the system's printer settings."), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* props = buttons->addButton(QStringLiteral("P&roperties..."), QDialogButtonBox::ActionRole);
    // Properties needs a printer to open a page setup for.
    props->setEnabled(m_printers->count() > 0);
    connect(props, &QPushButton::clicked, this, &TPrintSetupDlg::properties);
    connect(buttons, &QDialogButtonBox::accepted, this, &TPrintSetupDlg::accepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TPrintSetupDlg::properties()
{
    // currentIndex is -1 when the list is empty; the QPrinter is then left as it was.
    if (m_printers->currentIndex() >= 0) {
        // The native format makes the printer name refer to a system printer rather than to file
        // output.
        m_printer.setOutputFormat(QPrinter::NativeFormat);
        m_printer.setPrinterName(m_printers->currentText());
    }
    // The page setup dialog edits m_printer directly; its result is not checked.
    QPageSetupDialog page(&m_printer, this);
    page.exec();
}

void TPrintSetupDlg::accepted()
{
    const int index = m_printers->currentIndex();
    if (index >= 0) {
        // Stores the choice for the rest of the program as well as in this QPrinter.
        PrinterList::current().setCurrentIndex(index);
        m_printer.setOutputFormat(QPrinter::NativeFormat);
        m_printer.setPrinterName(m_printers->currentText());
    }
    accept();
}
