/*
 * Works out which preventive-care items are due for a patient and turns them into warning text and
 * the date fields that record them. dueAlerts reads ages and elapsed times from the patient row
 * (birth date, sex, last mammogram, last physical) and the history row (flu, Pneumovax, tetanus,
 * FFS dates and FluIndicated), then sets one flag per Alert in DueAlerts. first, any and message
 * then walk those flags in Alert order. Nothing is cached; each call recomputes from the rows and
 * the given day.
 */
#include "record/health_alerts.h"

#include "macro/age.h"
#include "platform/dates.h"

namespace
{
// Compared after toUpper, so "f", "F", "female" and "FEMALE" all count; any other text, empty
// included, reads as not female.
bool isFemale(const QString& sex)
{
    const QString s = sex.toUpper();
    return s == QLatin1String("FEMALE") || s == QLatin1String("F");
}
} // namespace

bool DueAlerts::any() const
{
    // True when at least one flag is set, found by the same scan first uses.
    return first().has_value();
}

// The lowest-indexed set flag wins, so WellChild is reported before Physical, and so on down the
// enum.
std::optional<Alert> DueAlerts::first() const
{
    for (size_t i = 0; i < due.size(); ++i)
        if (due[i])
            return Alert(i);
    return std::nullopt;
}

QString DueAlerts::message() const
{
    QString text;
    // Sentences are concatenated in Alert order; with Mammogram and Flu due the result is
    // "Consider a mammogram. Consider a flu vaccine."
    for (size_t i = 0; i < due.size(); ++i)
        if (due[i])
            text += alertSentence(Alert(i));
    return text;
}

QString alertSentence(Alert alert)
{
    switch (alert) {
    case Alert::WellChild:
        return QStringLiteral("Consider a well child check. ");
    case Alert::Physical:
        return QStringLiteral("Consider a physical. ");
    case Alert::Mammogram:
        return QStringLiteral("Consider a mammogram. ");
    case Alert::Flu:
        return QStringLiteral("Consider a flu vaccine.");
    case Alert::Pneumovax:
        return QStringLiteral("Consider a Pneumovax.");
    case Alert::DT:
        return QStringLiteral("Consider a dT.");
    case Alert::FFS:
        return QStringLiteral("Consider a FFS or colonoscopy.");
    // Count is not an item, so it falls through to the empty string.
    case Alert::Count:
        break;
    }
    return QString();
}

QString alertDateField(Alert alert)
{
    switch (alert) {
    // Both kinds of check are recorded in the same LastCPX field.
    case Alert::WellChild:
    case Alert::Physical:
        return QStringLiteral("LastCPX");
    case Alert::Mammogram:
        return QStringLiteral("LastMam");
    case Alert::Flu:
        return QStringLiteral("FluDate");
    case Alert::Pneumovax:
        return QStringLiteral("PneumovaxDate");
    case Alert::DT:
        return QStringLiteral("TetanusDate");
    case Alert::FFS:
        return QStringLiteral("FFSDate");
    case Alert::Count:
        break;
    }
    return QString();
}

DueAlerts dueAlerts(const MacroRow& patient, const std::optional<MacroRow>& historyRow,
                    const QString& category, const QString& dx, const QDate& today)
{
    // A missing row becomes a default MacroRow, so every history lookup below still returns a
    // value.
    const MacroRow history = historyRow.value_or(MacroRow{});
    // An empty date reads as 30 December 1899, so that it is long overdue.
    const auto since = [&today](const MacroRow& row, const char* field) {
        return dateDifference(row.date(QLatin1String(field)), today);
    };
    const DateDifference age = since(patient, "DateOfBirth");
    const int y = age.years;
    const int m = age.months;
    const bool female = isFemale(patient.text(QStringLiteral("Sex")));
    const bool fluIndicated = history.flag(QStringLiteral("FluIndicated"));
    // No mammogram at all is detected by the stored date equalling the epoch, not by the elapsed
    // years.
    const bool noMammogram = patient.date(QStringLiteral("LastMam")) == Dates::epoch();
    const int mammogramYears = since(patient, "LastMam").years;
    const DateDifference cpx = since(patient, "LastCPX");

    DueAlerts a;
    // Each call overwrites the flag, so a later set replaces an earlier one; the PHYSICAL block
    // below relies on that.
    auto set = [&a](Alert alert, bool due) { a.due[size_t(alert)] = due; };

    set(Alert::Mammogram,
        female && ((y >= 35 && y <= 39 && noMammogram) || (y >= 40 && y <= 49 && mammogramYears >= 2) ||
                   (y >= 50 && y <= 75 && mammogramYears >= 1)));
    set(Alert::Pneumovax, (fluIndicated || y >= 60) && y >= 3 && since(history, "PneumovaxDate").years >= 6);
    set(Alert::Physical, (y >= 41 && cpx.years >= 2) || (y >= 5 && cpx.years >= 3));
    // The terms go by the months part of the age, m. Example: age 0 years 4 months with cpx.months
    // 3 makes the second term true, and y < 6 keeps the flag.
    const bool wellChild = (y >= 2 && y <= 4 && cpx.years >= 2) || ((m == 1 || m == 2) && cpx.months >= 2) ||
                           (m >= 3 && m <= 7 && cpx.months >= 3) ||
                           (m >= 9 && 12 * y + m <= 18 && cpx.months >= 4);
    set(Alert::WellChild, wellChild && y < 6);
    // A presentation whose category is PHYSICAL, in any case, drops both the well child and the
    // physical reminders after they were worked out.
    if (category.toUpper() == QLatin1String("PHYSICAL")) {
        set(Alert::WellChild, false);
        set(Alert::Physical, false);
    }
    set(Alert::FFS,
        y >= 50 && y <= 72 && since(history, "FFSDate").years >= 6 && dx.toUpper() != QLatin1String("FFS"));
    set(Alert::DT, y >= 10 && since(history, "TetanusDate").years >= 10);
    // Flu counts whole months since the last vaccine: 0 years 8 months gives 8, so from October on
    // it is due; 0 years 7 months is not.
    const DateDifference flu = since(history, "FluDate");
    set(Alert::Flu, (fluIndicated || y >= 60) && today.month() >= 10 && 12 * flu.years + flu.months >= 8);
    return a;
}
