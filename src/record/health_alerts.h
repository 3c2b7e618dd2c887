#pragma once
// Health-maintenance alerts: the preventive care due for a patient on a given day, worked out
// from the patient row, the patient's history row (none before the record forms were first
// opened) and the presentation of the new note. Nothing is kept between checks.

#include "macro/macro_host.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

// In the order the warning lists them.
enum class Alert { WellChild, Physical, Mammogram, Flu, Pneumovax, DT, FFS, Count };

struct DueAlerts {
    std::array<bool, size_t(Alert::Count)> due{};

    bool operator[](Alert alert) const { return due[size_t(alert)]; }
    bool any() const;
    // The due items' sentences joined with nothing in between; empty when nothing is due.
    QString message() const;
    // The first due item in the warning's order.
    std::optional<Alert> first() const;
};

// "Consider a well child check. " ... "Consider a FFS or colonoscopy."
QString alertSentence(Alert alert);
// The date field that records the item as done ("LastCPX", "LastMam", "FluDate", ...).
QString alertDateField(Alert alert);

// A missing history row reads as an empty one: every history date long past, FluIndicated
// false. A reminder too many is safer than one missed. `category` and `dx` are those of the
// current presentation (empty when there is none).
DueAlerts dueAlerts(const MacroRow& patient, const std::optional<MacroRow>& history, const QString& category,
                    const QString& dx, const QDate& today);
