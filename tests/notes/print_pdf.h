#pragma once
// Reading printed PDFs back in tests: the text of each page and the words with their boxes,
// through poppler's pdftotext; and a print output that writes every job to a file of its own.

#include "notes/print_renderer.h"
#include "platform/errors.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

namespace PrintPdf
{

// The text of every page, whitespace runs folded into single spaces.
inline QStringList pageTexts(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QChar(0x0C));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString& page : pages)
        page = page.simplified();
    return pages;
}

struct Word {
    int page;                      // from 1
    double xMin, yMin, xMax, yMax; // points from the paper's top left corner
    QString text;
};

inline QList<Word> words(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<Word> out;
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return out;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral(
        R"re((<page )|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    int page = 0;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty()) {
            ++page;
            continue;
        }
        out.append({page, m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble(),
                    m.captured(5).toDouble(), m.captured(6)});
    }
    return out;
}

// Each job becomes job-1.pdf, job-2.pdf, ... in a folder; a job number may be made to fail.
class JobFolder final : public PrintOutput
{
public:
    explicit JobFolder(QString folder) : m_folder(std::move(folder)) {}
    int jobs = 0;
    int failingJob = 0;
    QString job(int n) const { return m_folder + QStringLiteral("/job-%1.pdf").arg(n); }
    void runJob(const std::function<void(QPagedPaintDevice&)>& paint) override
    {
        if (jobs + 1 == failingJob)
            throw MedrovaError(QStringLiteral("The printer is out of paper."));
        PdfFileOutput(job(++jobs)).runJob(paint);
    }

private:
    QString m_folder;
};

} // namespace PrintPdf
