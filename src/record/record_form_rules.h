#pragma once
// The small rules of the patient record forms: the century correction of their date boxes,
// the text field font, the female-only dates, the text insertions and the family history
// template.

#include <QDate>
#include <QString>

namespace RecordForm
{

// A date more than 365 days after today was typed a century late: it moves back 100 years
// (29 February becomes 28 February in a year without one). Any other date, an empty one
// included, comes back unchanged.
QDate centuryCorrected(const QDate& date, const QDate& today);

// The note font size stored for the user ("FontSize", default "12"), never above 11 points in
// the record forms; a text that is not a positive number counts as the default.
int textFieldFontSize(const QString& storedSize);

// The mammogram and PAP dates are hidden for a patient whose Sex begins with M (any case).
bool hidesFemaleDates(const QString& sex);

// "Enter and View Data for " + first name + " " + last name.
QString windowTitle(const QString& firstName, const QString& lastName);

// What an Insert menu caption inserts: the caption without its double quotes and ampersands.
QString insertionText(const QString& caption);
// The field's text after an insertion: a blank after any text already there, then the
// inserted text, a period and a blank.
QString withInsertion(const QString& fieldText, const QString& insertion);

// Text fields hold CR LF line ends, as the chronic medication list's one medication per line
// needs; the editors show plain line feeds.
QString storedText(const QString& shown);
QString shownText(const QString& stored);

// Appended to the family history as it stands.
QString familyHistoryTemplate();

} // namespace RecordForm
