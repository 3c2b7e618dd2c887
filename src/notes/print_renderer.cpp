#include "notes/print_renderer.h"

#include "platform/errors.h"
#include "platform/safe_save.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextFrame>
#include <memory>

namespace
{
constexpr double BandPoints = 9.0;
constexpr double SmallestBody = 1.0; // inches of paper left for the text, whatever the margins

// Draws a header or footer in `band`, its columns side by side from the band's left edge.
void drawBand(QPainter& p, const PageBand& b, const QRectF& band, double dpiX, int page, const QDate& date,
              const QFont& font)
{
    QVector<PageColumn> columns = b.columns();
    QStringList texts = b.texts(page, date);
    if (columns.isEmpty())
        columns.append(PageColumn{Qt::AlignLeft, band.width() / dpiX});
    // A '|' inside a text (a name, say) must not push the rest of the line away: what does
    // not fit the columns stays in the last one.
    while (texts.size() > columns.size())
        texts[texts.size() - 2] += QLatin1Char('|') + texts.takeLast();
    p.save();
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetricsF fm(font, p.device());
    double x = band.left();
    for (qsizetype i = 0; i < columns.size() && i < texts.size(); ++i) {
        const double w = columns[i].width * dpiX;
        const QRectF cell(x, band.top(), w, band.height());
        const QString text = fm.elidedText(texts[i], Qt::ElideRight, w);
        p.drawText(cell, int(columns[i].alignment | Qt::AlignVCenter) | Qt::TextSingleLine | Qt::TextDontClip,
                   text);
        x += w;
    }
    p.restore();
}
} // namespace

QFont PageRenderer::bandFont(const QTextDocument& document)
{
    QFont f = document.defaultFont();
    f.setPointSizeF(BandPoints);
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    return f;
}

int PageRenderer::paint(const QTextDocument& document, QPagedPaintDevice& device, const PageSetup& setup,
                        const QDate& date)
{
    QPainter p;
    if (!p.begin(&device))
        throw MedrovaError(QStringLiteral("The printer could not be started."));
    const double dpiX = device.logicalDpiX();
    const double dpiY = device.logicalDpiY();
    const QPageLayout layout = device.pageLayout();
    const QRectF paper = QRectF(layout.fullRectPixels(qRound(dpiY)));
    const QRectF printable = QRectF(layout.paintRectPixels(qRound(dpiY)));
    // Everything below is measured from the paper's edge; the painter starts at the printable
    // area's corner.
    p.translate(-printable.topLeft());

    auto clampMargins = [](double a, double b, double paperInches) {
        a = std::max(0.0, a);
        b = std::max(0.0, b);
        const double room = paperInches - SmallestBody;
        if (a + b > room && a + b > 0) {
            const double k = std::max(0.0, room) / (a + b);
            a *= k;
            b *= k;
        }
        return std::pair{a, b};
    };
    const auto [left, right] = clampMargins(setup.leftMargin, setup.rightMargin, paper.width() / dpiX);
    const auto [top, bottom] = clampMargins(setup.topMargin, setup.bottomMargin, paper.height() / dpiY);
    const QRectF body(left * dpiX, top * dpiY, paper.width() - (left + right) * dpiX,
                      paper.height() - (top + bottom) * dpiY);

    // The note laid out again for the device's resolution, on pages the size of the body.
    std::unique_ptr<QTextDocument> doc(document.clone());
    doc->documentLayout()->setPaintDevice(&device);
    doc->setDocumentMargin(0);
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    root.setMargin(0);
    root.setPadding(0);
    doc->rootFrame()->setFrameFormat(root);
    doc->setPageSize(body.size());
    const int pages = std::max(1, doc->pageCount());
    const QFont font = bandFont(document);

    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !device.newPage())
            throw MedrovaError(QStringLiteral("The printer could not start a new page."));
        p.save();
        p.setClipRect(body);
        p.translate(body.left(), body.top() - i * body.height());
        QAbstractTextDocumentLayout::PaintContext ctx;
        // A line that starts exactly where the next page begins is left to that page: a clip
        // touching it would draw it here too, hidden by the clip but still in the page's text.
        ctx.clip = QRectF(0, i * body.height(), body.width(), body.height() - 1);
        ctx.palette.setColor(QPalette::Text, Qt::black);
        doc->documentLayout()->draw(&p, ctx);
        p.restore();

        const int page = i + 1;
        if (!setup.header.isEmpty() && !(i == 0 && setup.skipHeaderOnFirstPage))
            drawBand(p, setup.header, QRectF(body.left(), 0, body.width(), body.top()), dpiX, page, date,
                     font);
        if (!setup.footer.isEmpty() && !(i == 0 && setup.skipFooterOnFirstPage))
            drawBand(p, setup.footer,
                     QRectF(body.left(), body.bottom(), body.width(), paper.height() - body.bottom()), dpiX,
                     page, date, font);
    }
    if (!p.end())
        throw MedrovaError(QStringLiteral("The printer could not finish the note."));
    return pages;
}

void printDocument(const QTextDocument& document, const PageSetup& setup, const QDate& date,
                   PrintOutput& output)
{
    output.runJob([&](QPagedPaintDevice& device) { PageRenderer::paint(document, device, setup, date); });
}

PdfFileOutput::PdfFileOutput(QString path, QString title) : m_path(std::move(path)), m_title(std::move(title))
{
}

void PdfFileOutput::runJob(const std::function<void(QPagedPaintDevice&)>& paint)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Medrova"));
        if (!m_title.isEmpty())
            writer.setTitle(m_title);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Inch));
        paint(writer);
    }
    if (!SafeSave::save(m_path, buffer.data()))
        throw MedrovaError(QStringLiteral("The file %1 could not be written.").arg(m_path));
}
