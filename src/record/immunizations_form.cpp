/*
 * Lays out the child immunization table: one DateBox per dose field in a grid of vaccines (rows)
 * against age columns, plus the varicella disease check box. Each box writes its date into the
 * PatientRecord as soon as it is entered, and the record's valueChanged refills the matching
 * widget, so display follows the record. Save and Exit commits the focused box and writes the
 * history file. Cancel discards the record's edits. The close box and Escape ask whether to save
 * when the history row is being edited.
 */
#include "record/immunizations_form.h"

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/prompter.h"
#include "record/date_box.h"
#include "record/patient_record.h"
#include "record/record_windows.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace
{
const QString Varicella = QStringLiteral("VaricellaDisease");

// The doses entries line up with the Ages columns by index.
struct Vaccine {
    const char* name;
    const char* doses[6]; // per age column; null where the vaccine has no dose
};
const char* const Ages[] = {"Newborn", "2 Months", "4 Months", "6 months", "12-18 months", "4-6 years"};
// The second hepatitis B dose is stored as HebB2Date.
const Vaccine Vaccines[] = {
    {"Hep B", {"HepB1Date", "HebB2Date", nullptr, "HepB3Date", nullptr, nullptr}},
    {"DaPT", {nullptr, "DaPT1Date", "DaPT2Date", "DaPT3Date", "DaPT4Date", "DaPT5Date"}},
    {"Hib", {nullptr, "Hib1Date", "Hib2Date", "Hib3Date", "Hib4Date", nullptr}},
    {"IPV", {nullptr, "IPV1Date", "IPV2Date", nullptr, "IPV3Date", "IPV4Date"}},
    {"Prevnar", {nullptr, "Prevnar1Date", "Prevnar2Date", "Prevnar3Date", "Prevnar4Date", nullptr}},
    {"MMR", {nullptr, nullptr, nullptr, nullptr, "MMR1Date", "MMR2Date"}},
    {"Varicella", {nullptr, nullptr, nullptr, nullptr, "VaricellaDate", nullptr}},
};
} // namespace

// Column by column, then table order within a column: HepB1Date alone, then HebB2Date, DaPT1Date,
// Hib1Date, IPV1Date, Prevnar1Date, and so on, 23 fields in all.
QStringList TFormPedsImmunizations::doseFields()
{
    // Down each age column, vaccine by vaccine.
    QStringList fields;
    for (int column = 0; column < 6; ++column)
        for (const Vaccine& v : Vaccines)
            if (v.doses[column])
                fields << QString::fromLatin1(v.doses[column]);
    return fields;
}

TFormPedsImmunizations::TFormPedsImmunizations(PatientRecord& record, const QString& title, QWidget* parent)
    : QDialog(parent), m_record(record)
{
    setObjectName(QStringLiteral("FormPedsImmunizations"));
    setWindowTitle(title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    for (int column = 0; column < 6; ++column) {
        auto* heading = new QLabel(QString::fromLatin1(Ages[column]), this);
        heading->setAlignment(Qt::AlignCenter);
        grid->addWidget(heading, 0, column + 1);
    }
    int row = 1;
    // Grid row 0 holds the age headings and column 0 the vaccine names, so dose cells sit at row,
    // column + 1.
    for (const Vaccine& v : Vaccines) {
        grid->addWidget(new QLabel(QString::fromLatin1(v.name), this), row, 0);
        for (int column = 0; column < 6; ++column) {
            if (!v.doses[column])
                continue;
            const QString field = QString::fromLatin1(v.doses[column]);
            auto* box = new DateBox(this);
            box->setObjectName(field);
            // The field name is captured by value so each box reports its own field.
            connect(box, &DateBox::dateEntered, this, [this, field] { dateEntered(field); });
            grid->addWidget(box, row, column + 1);
            m_boxes.insert(field, box);
        }
        ++row;
    }
    // Beside the varicella date.
    m_varicella = new QCheckBox(QStringLiteral("Had Varicella Disease"), this);
    m_varicella->setObjectName(Varicella);
    // After the loop row is one past the varicella row, so row - 1 puts the box in that row's last
    // age column, which the table leaves empty.
    grid->addWidget(m_varicella, row - 1, 6);
    // The flag is written to the record on each click; a failure is reported to the user.
    connect(m_varicella, &QCheckBox::clicked, this, [this](bool on) {
        try {
            m_record.setValue(Varicella, on);
        } catch (const MedrovaError& e) {
            Prompter::current().error(e.text());
        }
    });

    const RecordWindows::ExitButtons buttons =
        RecordWindows::exitButtons(this, QStringLiteral("Save and Exit"));
    m_save = buttons.save;
    m_cancel = buttons.cancel;
    connect(m_save, &QPushButton::clicked, this, &TFormPedsImmunizations::SaveAndExitClick);
    connect(m_cancel, &QPushButton::clicked, this, &TFormPedsImmunizations::CancelAndExitClick);
    outer->addLayout(buttons.row);

    QWidget* previous = nullptr;
    // Chains the boxes' line edits in doseFields order, then the check box and the buttons. The
    // first field has no predecessor, hence the null check.
    for (const QString& field : doseFields()) {
        QWidget* next = m_boxes.value(field)->lineEdit();
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
    setTabOrder(previous, m_varicella);
    setTabOrder(m_varicella, m_save);
    setTabOrder(m_save, m_cancel);

    connect(&m_record, &PatientRecord::valueChanged, this, &TFormPedsImmunizations::showValue);
    for (const QString& field : doseFields())
        showValue(field);
    showValue(Varicella);

    // The size is fixed to the layout's size hint, then the dialog is centred on the usable screen
    // area.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (QScreen* s = parent ? parent->screen() : screen()) {
        const QRect work = s->availableGeometry();
        setMaximumSize(work.size());
        move(work.center() - rect().center());
    }
}

TFormPedsImmunizations::~TFormPedsImmunizations() = default;

void TFormPedsImmunizations::showValue(const QString& field)
{
    // Raised around filling a widget, so a dateEntered caused by setDate is not written back into
    // the record.
    m_loading = true;
    if (field == Varicella)
        m_varicella->setChecked(m_record.flag(field));
    else if (DateBox* box = m_boxes.value(field))
        box->setDate(m_record.date(field));
    m_loading = false;
}

void TFormPedsImmunizations::dateEntered(const QString& field)
{
    // Ignored while loading and before the dialog is shown.
    if (m_loading || !isVisible())
        return;
    try {
        // The box's date goes in as shown, invalid for an empty box, together with today's date
        // from the clock.
        m_record.enterDate(field, m_boxes.value(field)->date(), Clock::current().today());
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
    }
}

// Only the box holding focus can have uncommitted text; its commit is false when that text is not
// a date. True when the focus is elsewhere.
bool TFormPedsImmunizations::commitFocusedDate()
{
    for (DateBox* box : std::as_const(m_boxes))
        if (box->lineEdit() == focusWidget())
            return box->commit();
    return true;
}

bool TFormPedsImmunizations::save()
{
    try {
        m_record.saveHistoryFile();
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
        return false;
    }
    return true;
}

void TFormPedsImmunizations::SaveAndExitClick()
{
    // The save is tried only after a successful commit, and the dialog stays open when either
    // fails.
    if (commitFocusedDate() && save())
        accept();
}

void TFormPedsImmunizations::CancelAndExitClick()
{
    // Drops the record's pending edits, then closes through the base reject so no question is
    // asked.
    m_record.cancel();
    QDialog::reject();
}

void TFormPedsImmunizations::reject()
{
    // Text that is not a date keeps the dialog open.
    if (!commitFocusedDate())
        return;
    // Asks only while the history row is being edited. Cancel keeps the dialog open; Yes saves and
    // stays open if that fails; No drops the edits.
    if (m_record.editing(PatientRecord::Row::History)) {
        const Answer a = Prompter::current().message(MessageType::Information, Buttons::YesNoCancel,
                                                     QStringLiteral("Do you want to save changes?"));
        if (a == Answer::Cancel)
            return;
        if (a == Answer::Yes) {
            if (!save())
                return;
        } else {
            m_record.cancel();
        }
    }
    QDialog::reject();
}
