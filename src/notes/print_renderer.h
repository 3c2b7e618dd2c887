#pragma once
// PageRenderer lays a rich-text document out on pages with a PageSetup's margins and draws the
// header and footer columns on each page; PrintOutput is where a print job's pages go (a
// printer, a PDF file). The printer, the preview and PDF export all paint through it.

#include "notes/print_setup.h"

#include <QFont>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QTextDocument;

namespace PageRenderer
{
// The header and footer font: the note's default font at 9 points.
QFont bandFont(const QTextDocument& document);
// Paints every page of `document` on `device` (which must not be painted on yet) and returns
// the number of pages. Raises a MedrovaError when the device cannot be painted on.
int paint(const QTextDocument& document, QPagedPaintDevice& device, const PageSetup& setup,
          const QDate& date);
} // namespace PageRenderer

// A place print jobs go to: each job is one document, printed by `paint` on a fresh device.
class PrintOutput
{
public:
    virtual ~PrintOutput() = default;
    // Runs one job; raises a MedrovaError when it could not be printed.
    virtual void runJob(const std::function<void(QPagedPaintDevice&)>& paint) = 0;
};

// Prints a document as one job.
void printDocument(const QTextDocument& document, const PageSetup& setup, const QDate& date,
                   PrintOutput& output);

// One job as a PDF file on Letter paper (8.5 x 11 inches, the paper the settings assume),
// written through a safe save so that a failed export leaves an older file as it was.
class PdfFileOutput final : public PrintOutput
{
public:
    explicit PdfFileOutput(QString path, QString title = QString());
    void runJob(const std::function<void(QPagedPaintDevice&)>& paint) override;
    QString path() const { return m_path; }

private:
    QString m_path;
    QString m_title;
};
