// The health-maintenance rules: each rule at its boundaries, the suppressions by the
// presentation, the order and joining of the sentences, and a patient without a history row.

#include "record/health_alerts.h"
#include "support/test_case.h"

#include <QTest>

namespace
{
// "Field=2024-01-31" sets a date, "Field=" empties it, other values are texts or flags.
MacroRow row(const QStringList& assignments, MacroRow r = {})
{
    // Each assignment is split at its first '=', so later assignments in the list, like the
    // caller's, overwrite fields set earlier or in the starting row.
    for (const QString& a : assignments) {
        const QString name = a.section(QLatin1Char('='), 0, 0);
        // Taking every section from the second one on keeps any further '=' inside the value, and
        // "Field=" yields an empty value.
        const QString value = a.section(QLatin1Char('='), 1);
        const QDate d = QDate::fromString(value, Qt::ISODate);
        // The empty check comes first, so an empty value becomes a null QVariant rather than an
        // invalid date or an empty text; the date check then runs before the flag and text checks.
        if (value.isEmpty())
            r.fields[name] = QVariant();
        else if (d.isValid())
            r.fields[name] = d;
        else if (value == QLatin1String("true") || value == QLatin1String("false"))
            r.fields[name] = value == QLatin1String("true");
        else
            r.fields[name] = value;
    }
    // The result is the starting row with the assignments applied, which lets dueAlerts() lay a
    // test's fields over the base rows it builds from today's date.
    return r;
}
} // namespace

class TestHealthAlerts : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives today's date, the patient and history assignments, the presentation's
    // category and dx, and the exact joined message expected, or an empty one when nothing is due.
    void dueAlerts_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("patient"); // over a man whose care was all done today
        QTest::addColumn<QStringList>("history"); // "none": no history row
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("dx");
        QTest::addColumn<QString>("message");

        // Rows that pass a category or dx must also restate the date, and they pass this one.
        const QDate june(2024, 6, 15);
        const QString mam = QStringLiteral("Consider a mammogram. ");
        const QString physical = QStringLiteral("Consider a physical. ");
        const QString child = QStringLiteral("Consider a well child check. ");
        const QString flu = QStringLiteral("Consider a flu vaccine.");
        const QString pneumo = QStringLiteral("Consider a Pneumovax.");
        const QString dt = QStringLiteral("Consider a dT.");
        const QString ffs = QStringLiteral("Consider a FFS or colonoscopy.");
        // The defaults are 2024-06-15, an empty category and an empty dx; the stream order in
        // newRow must match the addColumn order above.
        auto add = [&](const char* name, const QStringList& p, const QStringList& h, const QString& message,
                       const QDate& today = QDate(2024, 6, 15), const QString& category = {},
                       const QString& dx = {}) {
            QTest::newRow(name) << today << p << h << category << dx << message;
        };

        // At 54, with the base man's mammogram and physical done today, every history date today
        // and June outside the flu months, nothing fires.
        add("nothing due", {"DateOfBirth=1970-01-01"}, {}, {});
        // Mammogram: 35 to 39 only when none was ever recorded.
        add("woman 34, none recorded", {"Sex=F", "DateOfBirth=1989-06-16", "LastMam="}, {}, {});
        // Born on 2024-06-15's calendar day in 1989, she turns 35 on the test date; the row above,
        // born a day later, is still 34 and gets nothing.
        add("woman 35, none recorded", {"Sex=F", "DateOfBirth=1989-06-15", "LastMam="}, {}, mam);
        add("woman 37, none recorded", {"Sex=F", "DateOfBirth=1987-01-01", "LastMam="}, {}, mam);
        // Between 35 and 39 any recorded mammogram, however old, silences the alert.
        add("woman 37, one long ago", {"Sex=F", "DateOfBirth=1987-01-01", "LastMam=1990-01-01"}, {}, {});
        // 1899-12-30 counts as no mammogram at all, like the empty field.
        add("woman 39, the zero date", {"Sex=F", "DateOfBirth=1985-01-01", "LastMam=1899-12-30"}, {}, mam);
        add("woman 40, one a year ago", {"Sex=F", "DateOfBirth=1984-06-15", "LastMam=2023-06-15"}, {}, {});
        // From 40 the interval is two years: 2022-07-15 is 23 months before the test date and is
        // not due, while the next row's exact two years is.
        add("woman 45, 1 year 11 months", {"Sex=F", "DateOfBirth=1979-01-01", "LastMam=2022-07-15"}, {}, {});
        add("woman 45, 2 years", {"Sex=F", "DateOfBirth=1979-01-01", "LastMam=2022-06-15"}, {}, mam);
        add("woman 49, 2 years", {"Sex=F", "DateOfBirth=1975-01-01", "LastMam=2022-06-15"}, {}, mam);
        // From 50 the interval drops to one year, again due on the exact anniversary and not a
        // month before.
        add("woman 50, 11 months", {"Sex=F", "DateOfBirth=1974-06-15", "LastMam=2023-07-15"}, {}, {});
        add("woman 50, 1 year", {"Sex=F", "DateOfBirth=1974-06-15", "LastMam=2023-06-15"}, {}, mam);
        add("woman 75, 1 year", {"Sex=F", "DateOfBirth=1949-01-01", "LastMam=2023-06-15"}, {}, mam);
        add("woman 76, none recorded", {"Sex=F", "DateOfBirth=1948-01-01", "LastMam="}, {}, {});
        // Sex matching ignores case and accepts the full word as well as the letter.
        add("sex female in lower case", {"Sex=female", "DateOfBirth=1987-01-01", "LastMam="}, {}, mam);
        add("sex f in lower case", {"Sex=f", "DateOfBirth=1987-01-01", "LastMam="}, {}, mam);
        add("man 37, none recorded", {"Sex=M", "DateOfBirth=1987-01-01", "LastMam="}, {}, {});
        add("sex empty, none recorded", {"Sex=", "DateOfBirth=1987-01-01", "LastMam="}, {}, {});

        // Pneumovax: 60 and over, or indicated from 3 on; six years apart.
        add("65, none recorded", {"DateOfBirth=1959-01-01"}, {"PneumovaxDate="}, pneumo);
        // 59 is one year short of the age rule, and these rows' defaults leave FluIndicated false.
        add("59, none recorded", {"DateOfBirth=1965-01-01"}, {"PneumovaxDate="}, {});
        add("30 not indicated", {"DateOfBirth=1994-01-01"}, {"PneumovaxDate="}, {});
        // FluIndicated in the history row brings a 30-year-old into the Pneumovax rule.
        add("30 indicated", {"DateOfBirth=1994-01-01"}, {"PneumovaxDate=", "FluIndicated=true"}, pneumo);
        // The indication counts only from age 3, so a 2-year-old gets nothing.
        add("2 indicated", {"DateOfBirth=2022-01-01"}, {"PneumovaxDate=", "FluIndicated=true"}, {});
        add("65, 5 years 11 months", {"DateOfBirth=1959-01-01"}, {"PneumovaxDate=2018-07-15"}, {});
        add("65, 6 years", {"DateOfBirth=1959-01-01"}, {"PneumovaxDate=2018-06-15"}, pneumo);

        // Physical: every two years from 41, every three from 5.
        add("41, 2 years", {"DateOfBirth=1983-01-01", "LastCPX=2022-06-15"}, {}, physical);
        // 40 is below the two-year band, so two years since the last physical is not enough; the
        // next row needs three.
        add("40, 2 years", {"DateOfBirth=1984-01-01", "LastCPX=2022-06-15"}, {}, {});
        add("40, 3 years", {"DateOfBirth=1984-01-01", "LastCPX=2021-06-15"}, {}, physical);
        // Born 2019-06-15, the child is exactly 5 on the test date and falls under the three-year
        // physical.
        add("5, 3 years", {"DateOfBirth=2019-06-15", "LastCPX=2021-06-15"}, {}, physical);
        add("child 6, 2 years", {"DateOfBirth=2018-01-01", "LastCPX=2022-06-15"}, {}, {});
        add("child 6, 3 years", {"DateOfBirth=2018-01-01", "LastCPX=2021-06-15"}, {}, physical);
        // An empty LastCPX makes the physical due for an adult.
        add("adult, never", {"DateOfBirth=1970-01-01", "LastCPX="}, {}, physical);

        // Well-child check: M is the months part of the age, and so is the time since LastCPX.
        add("child 2, 1 year", {"DateOfBirth=2022-01-01", "LastCPX=2023-06-15"}, {}, {});
        // The well-child check, not the physical, fires for ages below 5.
        add("child 3, 2 years", {"DateOfBirth=2021-01-01", "LastCPX=2022-06-15"}, {}, child);
        add("child 4, 3 years", {"DateOfBirth=2020-01-01", "LastCPX=2021-06-15"}, {}, child);
        // Ages under a year: the pairs below show that 1 month needs 2 months since the last
        // check, 2 months needs 2, 3 months needs 3, while 3 months at age 3 months or 9 months is
        // not enough.
        add("1 month, 2 months", {"DateOfBirth=2024-05-15", "LastCPX=2024-04-15"}, {}, child);
        add("1 month, 1 month", {"DateOfBirth=2024-05-15", "LastCPX=2024-05-15"}, {}, {});
        add("2 months, 2 months", {"DateOfBirth=2024-04-15", "LastCPX=2024-04-15"}, {}, child);
        add("3 months, 2 months", {"DateOfBirth=2024-03-15", "LastCPX=2024-04-15"}, {}, {});
        add("3 months, 3 months", {"DateOfBirth=2024-03-15", "LastCPX=2024-03-15"}, {}, child);
        add("7 months, 3 months", {"DateOfBirth=2023-11-15", "LastCPX=2024-03-15"}, {}, child);
        // A LastCPX before birth, 11 months back for an 8-month-old, yields nothing.
        add("8 months, 11 months", {"DateOfBirth=2023-10-15", "LastCPX=2023-07-15"}, {}, {});
        add("9 months, 3 months", {"DateOfBirth=2023-09-15", "LastCPX=2024-03-15"}, {}, {});
        add("9 months, 4 months", {"DateOfBirth=2023-09-15", "LastCPX=2024-02-15"}, {}, child);
        // The same kind of gap behaves differently by age: 3 months is due at 18 months, yet 4
        // months is not due at 21 months.
        add("18 months, 3 months", {"DateOfBirth=2022-12-15", "LastCPX=2024-03-15"}, {}, child);
        add("21 months, 4 months", {"DateOfBirth=2022-09-15", "LastCPX=2024-02-15"}, {}, {});
        add("6 years 1 month, 2 months", {"DateOfBirth=2018-05-15", "LastCPX=2024-04-15"}, {}, {});
        // At 5 years 1 month both checks fire together, and the well-child sentence comes first.
        add("5 years 1 month, 3 years 2 months", {"DateOfBirth=2019-05-15", "LastCPX=2021-04-15"}, {},
            child + physical);

        // The presentation: a physical suppresses both checks, "FFS" the colonoscopy.
        add("category physical, child", {"DateOfBirth=2021-01-01", "LastCPX=2022-06-15"}, {}, {}, june,
            "physical");
        // The category matches case-insensitively and suppresses the adult physical as well as the
        // child check.
        add("category Physical, adult", {"DateOfBirth=1970-01-01", "LastCPX="}, {}, {}, june, "Physical");
        // Only the physical is suppressed; the mammogram for a 37-year-old with none recorded
        // still shows.
        add("category PHYSICAL keeps others", {"Sex=F", "DateOfBirth=1987-01-01", "LastMam=", "LastCPX="}, {},
            mam, june, "PHYSICAL");
        // "Physicals" does not match, so the whole category must equal the word.
        add("category Physicals", {"DateOfBirth=1970-01-01", "LastCPX="}, {}, physical, june, "Physicals");

        // FFS or colonoscopy: 50 to 72, six years apart, not when the presentation is FFS.
        add("55, none recorded", {"DateOfBirth=1969-01-01"}, {"FFSDate="}, ffs);
        // The dx suppresses the colonoscopy in any case, as the next row's "Ffs" shows.
        add("55, dx ffs", {"DateOfBirth=1969-01-01"}, {"FFSDate="}, {}, june, {}, "ffs");
        add("55, dx Ffs", {"DateOfBirth=1969-01-01"}, {"FFSDate="}, {}, june, {}, "Ffs");
        // A dx that merely starts with FFS does not suppress it.
        add("55, dx FFS screen", {"DateOfBirth=1969-01-01"}, {"FFSDate="}, ffs, june, {}, "FFS screen");
        add("49, none recorded", {"DateOfBirth=1975-01-01"}, {"FFSDate="}, {});
        // Born 2018-06-15's calendar day in 1974, the patient is exactly 50, and an FFS exactly
        // six years back is due while five years is not.
        add("50, 6 years", {"DateOfBirth=1974-06-15"}, {"FFSDate=2018-06-15"}, ffs);
        add("50, 5 years", {"DateOfBirth=1974-06-15"}, {"FFSDate=2019-06-15"}, {});
        // At 72 the Pneumovax rule would otherwise apply; a recent PneumovaxDate keeps the message
        // to the colonoscopy alone.
        add("72, none recorded", {"DateOfBirth=1952-01-01"}, {"FFSDate=", "PneumovaxDate=2024-01-01"}, ffs);
        add("73, none recorded", {"DateOfBirth=1951-01-01"}, {"FFSDate="}, {});

        // dT: from 10, ten years apart.
        add("10, none recorded", {"DateOfBirth=2014-01-01"}, {"TetanusDate="}, dt);
        // At 9 the dT rule does not apply even with none recorded.
        add("9, none recorded", {"DateOfBirth=2015-01-01"}, {"TetanusDate="}, {});
        add("30, 9 years", {"DateOfBirth=1994-01-01"}, {"TetanusDate=2015-01-01"}, {});
        // 2014-06-15 is exactly ten years before the test date, while the row above's 2015-01-01
        // is 9 years 5 months.
        add("30, 10 years", {"DateOfBirth=1994-01-01"}, {"TetanusDate=2014-06-15"}, dt);

        // Flu vaccine: October to December, eight months apart, for 60 and over or indicated.
        add("September, 70, a year", {"DateOfBirth=1954-01-01"}, {"FluDate=2023-09-15"}, {},
            QDate(2024, 9, 15));
        // In October a flu vaccine seven months old is not due; eight months is.
        add("October, 70, 7 months", {"DateOfBirth=1954-01-01"}, {"FluDate=2024-03-15"}, {},
            QDate(2024, 10, 15));
        add("October, 70, 8 months", {"DateOfBirth=1954-01-01"}, {"FluDate=2024-02-15"}, flu,
            QDate(2024, 10, 15));
        add("October, 70, 1 year 8 months", {"DateOfBirth=1954-01-01"}, {"FluDate=2023-02-15"}, flu,
            QDate(2024, 10, 15));
        // A 30-year-old qualifies through FluIndicated; December 1 still lies in the flu months.
        add("December, 30 indicated", {"DateOfBirth=1994-01-01"}, {"FluDate=", "FluIndicated=true"}, flu,
            QDate(2024, 12, 1));
        // November is in season, but at 59 and without the indication nothing is due.
        add("November, 59 not indicated", {"DateOfBirth=1965-01-01"}, {"FluDate="}, {}, QDate(2024, 11, 1));

        // Order and joining: the first three end with a blank, the last four do not.
        add("flu and dT", {"DateOfBirth=1954-01-01"}, {"FluDate=", "TetanusDate="}, flu + dt,
            QDate(2024, 10, 15));
        // Every rule fires for a 55-year-old woman in November, showing the fixed order physical,
        // mammogram, flu, Pneumovax, dT, colonoscopy, with Pneumovax reached through FluIndicated.
        add("woman of 55 with nothing recorded", {"Sex=F", "DateOfBirth=1969-01-01", "LastMam=", "LastCPX="},
            {"FluDate=", "TetanusDate=", "PneumovaxDate=", "FFSDate=", "FluIndicated=true"},
            physical + mam + flu + pneumo + dt + ffs, QDate(2024, 11, 15));
        // No history row reads as an empty one: every history date long past.
        add("65 without a history row", {"DateOfBirth=1959-01-01"}, {"none"}, pneumo + dt + ffs);
        // An empty history row produces the same message as a missing one.
        add("65 with an empty history row", {"DateOfBirth=1959-01-01"},
            {"PneumovaxDate=", "FFSDate=", "TetanusDate=", "FluDate="}, pneumo + dt + ffs);
        // Without a history row at 40 in November only the dT fires: the flu needs age 60 or the
        // indication, Pneumovax age 60 and the colonoscopy age 50.
        add("40 without a history row in November", {"DateOfBirth=1984-01-01"}, {"none"}, dt,
            QDate(2024, 11, 1));
    }

    void dueAlerts()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, patient);
        QFETCH(QStringList, history);
        QFETCH(QString, category);
        QFETCH(QString, dx);
        QFETCH(QString, message);
        // Today's ISO date fills the base rows, so every field a row leaves alone reads as done
        // today and triggers nothing.
        const QString t = today.toString(Qt::ISODate);
        // The base patient is a man with LastMam and LastCPX today; the row's assignments are laid
        // over it.
        const MacroRow p = row(patient, row({"Sex=M", "LastMam=" + t, "LastCPX=" + t}));
        std::optional<MacroRow> h;
        // Only the literal "none" leaves h empty, which passes no history row at all.
        if (history != QStringList{"none"})
            h = row(history, row({"PneumovaxDate=" + t, "FFSDate=" + t, "TetanusDate=" + t, "FluDate=" + t,
                                  "FluIndicated=false"}));
        // The scope operator is needed because this slot is itself named dueAlerts, and
        // unqualified lookup inside the class would find the member first.
        const DueAlerts due = ::dueAlerts(p, h, category, dx, today);
        QCOMPARE(due.message(), message);
        // any() must agree with the message: true exactly when some sentence was produced.
        QCOMPARE(due.any(), !message.isEmpty());
    }

    // The item the warning offers to record first: the first due one, with its date field.
    void firstDueItem()
    {
        const QDate today(2024, 6, 15);
        // LastCPX five months back keeps the physical quiet, so the mammogram heads the list.
        const MacroRow woman = row({"Sex=F", "DateOfBirth=1969-01-01", "LastMam=", "LastCPX=2024-01-01"});
        // With no history row the later rules fire too, yet the mammogram still comes first.
        const DueAlerts due = ::dueAlerts(woman, std::nullopt, {}, {}, today);
        QCOMPARE(due.first(), std::optional<Alert>(Alert::Mammogram));
        // The item maps to the patient field that records it.
        QCOMPARE(alertDateField(*due.first()), QString("LastMam"));
        // A default-constructed DueAlerts has no first item.
        QVERIFY(!DueAlerts{}.first());
    }
};

MEDROVA_GUILESS_TEST_MAIN(TestHealthAlerts)
#include "test_health_alerts.moc"
