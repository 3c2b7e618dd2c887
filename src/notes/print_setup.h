#pragma once
// PageSetup: what one print, preview or PDF of a note is laid out with: the user's margins and
// the header and footer columns built from his switches. Both the printer and the preview take
// it from here, so that paper and screen agree.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

struct UserOptions;

// One column of a header or footer: a width in inches and how its text sits in it.
struct PageColumn {
    Qt::Alignment alignment = Qt::AlignLeft;
    double width = 0; // inches
};

// A header or footer: a format of columns ("<3.75|>3.75") and one text per column ("{$DATE}|Page
// {$PAGE}"); "{$PAGE}" stands for the page number and "{$DATE}" for the date of printing.
struct PageBand {
    QString format;
    QString text;
    bool isEmpty() const { return format.isEmpty() && text.isEmpty(); }
    // The columns of the format; a column without a valid width is left out.
    QVector<PageColumn> columns() const;
    // The text of each column with the page number and date filled in.
    QStringList texts(int page, const QDate& date) const;
};

struct PageSetup {
    double topMargin = 1.0; // inches
    double bottomMargin = 0.5;
    double leftMargin = 0.5;
    double rightMargin = 0.5;
    PageBand header;
    PageBand footer;
    bool skipHeaderOnFirstPage = false;
    bool skipFooterOnFirstPage = false;

    // The margins alone: no header and no footer (the print queue prints that way).
    static PageSetup marginsOnly(const UserOptions& options);
    // The margins, header and footer of a note printed for the patient with these names and
    // date of birth (already in the short date form), on `today`.
    static PageSetup forNote(const UserOptions& options, const QString& lastName, const QString& firstName,
                             const QString& dateOfBirth, const QDate& today);

    // The printable width: 8.5 inches less the side margins, as a number in the format text.
    static QString widthText(double inches);
};
