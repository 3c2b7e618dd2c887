/*
 * Builds the Patient History Template dialog: radio-button groups for tobacco, alcohol, career and
 * marital status, each with free text, plus a faith box and a four-column grid of problem check
 * boxes. addGroup gives each radio the id of its HistoryTemplate enum value, so answers reads the
 * choices back as enum values by casting the checked ids. Transfer accepts and Cancel rejects. The
 * close box goes through reject, which asks whether to transfer unless a button has already
 * answered. m_answered is cleared on each activation so the question is asked again.
 */
#include "record/history_template_form.h"

#include "platform/prompter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace
{
// These titles are both the group box captions and the keys of m_groups; choice and answers must
// be given them exactly as written.
const QString TobaccoGroup = QStringLiteral("Tobacco");
const QString AlcoholGroup = QStringLiteral("Alcohol and Drugs");
const QString CareerGroup = QStringLiteral("Career");
const QString MaritalGroup = QStringLiteral("Marrital Status");
const QString Quantity = QStringLiteral("Quantity and type if any");
} // namespace

TFormPtHistoryTemplate::TFormPtHistoryTemplate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPtHistoryTemplate"));
    setWindowTitle(QStringLiteral("Patient History Template"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* outer = new QVBoxLayout(this);

    auto* social = new QGroupBox(QStringLiteral("Social History"), this);
    auto* socialLayout = new QGridLayout(social);
    outer->addWidget(social);

    // Each group with its free text below (the job beside its choice).
    auto* tobacco = new QWidget(social);
    auto* tobaccoLayout = new QVBoxLayout(tobacco);
    tobaccoLayout->setContentsMargins(0, 0, 0, 0);
    // One column, so the three choices stack; ids 1 to 3 match Tobacco::Denies to Chews.
    addGroup(TobaccoGroup, {QStringLiteral("Denies"), QStringLiteral("Smokes"), QStringLiteral("Chews")}, 1,
             tobacco);
    tobaccoLayout->addWidget(new QLabel(Quantity, tobacco));
    m_tobaccoText = new QLineEdit(tobacco);
    tobaccoLayout->addWidget(m_tobaccoText);
    socialLayout->addWidget(tobacco, 0, 0);

    auto* alcohol = new QWidget(social);
    auto* alcoholLayout = new QVBoxLayout(alcohol);
    alcoholLayout->setContentsMargins(0, 0, 0, 0);
    addGroup(AlcoholGroup, {QStringLiteral("Denies"), QStringLiteral("Uses")}, 1, alcohol);
    alcoholLayout->addWidget(new QLabel(Quantity, alcohol));
    m_alcoholText = new QLineEdit(alcohol);
    alcoholLayout->addWidget(m_alcoholText);
    alcoholLayout->addStretch(1);
    socialLayout->addWidget(alcohol, 0, 1);

    auto* career = new QWidget(social);
    auto* careerLayout = new QVBoxLayout(career);
    careerLayout->setContentsMargins(0, 0, 0, 0);
    QButtonGroup* careers =
        addGroup(CareerGroup,
                 {QStringLiteral("Employed as a"), QStringLiteral("Homemaker "), QStringLiteral("Retired"),
                  QStringLiteral("Student"), QStringLiteral("Unemployed")},
                 1, career);
    // The button with id 1 is "Employed as a"; its group box's grid gets the job field in row 0,
    // column 1.
    m_job = new QLineEdit(career);
    // Beside "Employed as a" in its group.
    if (auto* grid = qobject_cast<QGridLayout*>(careers->button(1)->parentWidget()->layout()))
        grid->addWidget(m_job, 0, 1);
    careerLayout->addStretch(1);
    socialLayout->addWidget(career, 0, 2);

    auto* marital = new QWidget(social);
    auto* maritalLayout = new QVBoxLayout(marital);
    maritalLayout->setContentsMargins(0, 0, 0, 0);
    // Six captions in three columns give two rows, filled down each column: Cohabits and Divorced,
    // Married and Separated, Single and Widow(er).
    addGroup(MaritalGroup,
             {QStringLiteral("Cohabits"), QStringLiteral("Divorced"), QStringLiteral("Married"),
              QStringLiteral("Separated"), QStringLiteral("Single"), QStringLiteral("Widow(er)")},
             3, marital);
    // Spans the first two columns of the social grid, leaving the third for the faith row.
    socialLayout->addWidget(marital, 1, 0, 1, 2);

    auto* faith = new QWidget(social);
    auto* faithLayout = new QHBoxLayout(faith);
    faithLayout->setContentsMargins(0, 0, 0, 0);
    m_faith = new QCheckBox(QStringLiteral("Faith Perspective:"), faith);
    m_faithText = new QLineEdit(faith);
    faithLayout->addWidget(m_faith);
    faithLayout->addWidget(m_faithText, 1);
    socialLayout->addWidget(faith, 1, 2);

    auto* problems = new QGroupBox(QStringLiteral("Medical Problems"), this);
    auto* problemLayout = new QGridLayout(problems);
    const QStringList& list = HistoryTemplate::medicalProblems();
    constexpr int Columns = 4;
    // Rows are rounded up: 36 problems over 4 columns give 9 rows, so problem 9 starts column 1 at
    // row 0.
    const int rows = int((list.size() + Columns - 1) / Columns);
    for (int i = 0; i < list.size(); ++i) {
        auto* box = new QCheckBox(list.at(i), problems);
        problemLayout->addWidget(box, i % rows, i / rows); // down each column, as read
        m_problems.insert(list.at(i), box);
    }
    outer->addWidget(problems);

    m_transfer = new QPushButton(QStringLiteral("Transfer Data"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // With neither button auto-default, pressing Enter in a text field does not click Transfer or
    // Cancel.
    m_transfer->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_transfer, &QPushButton::clicked, this, &TFormPtHistoryTemplate::TransferDataClick);
    connect(m_cancel, &QPushButton::clicked, this, &TFormPtHistoryTemplate::CancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_transfer);
    buttons->addWidget(m_cancel);
    outer->addLayout(buttons);

    // The dialog is capped at the usable area of the parent's screen, or its own when it has no
    // parent.
    if (QScreen* s = parent ? parent->screen() : screen())
        setMaximumSize(s->availableGeometry().size());
}

TFormPtHistoryTemplate::~TFormPtHistoryTemplate() = default;

// Rows are rounded up from the caption count, and radios fill down each column. The parent must
// already have a layout, since the box is added to it. A repeated title replaces the earlier entry
// in m_groups.
QButtonGroup* TFormPtHistoryTemplate::addGroup(const QString& title, const QStringList& captions, int columns,
                                               QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(box);
    auto* group = new QButtonGroup(box);
    const int rows = int((captions.size() + columns - 1) / columns);
    for (int i = 0; i < captions.size(); ++i) {
        auto* radio = new QRadioButton(captions.at(i), box);
        grid->addWidget(radio, i % rows, i / rows);
        // The id is offset by one so it equals the matching enum value, whose None is 0.
        group->addButton(radio, i + 1); // 0 is "nothing chosen"
    }
    parent->layout()->addWidget(box);
    m_groups.insert(title, group);
    return group;
}

// Matches the caption text exactly, spaces included. Returns nullptr when the group title is
// unknown or no button has that text.
QAbstractButton* TFormPtHistoryTemplate::choice(const QString& group, const QString& caption) const
{
    if (QButtonGroup* g = m_groups.value(group))
        for (QAbstractButton* b : g->buttons())
            if (b->text() == caption)
                return b;
    return nullptr;
}

QCheckBox* TFormPtHistoryTemplate::problem(const QString& caption) const
{
    return m_problems.value(caption);
}

// checkedId is -1 while no radio is checked, and qMax turns that into 0, the None of each enum.
// The group titles must be ones addGroup registered, since the lookup is dereferenced.
HistoryTemplate::Answers TFormPtHistoryTemplate::answers() const
{
    // A group's choice is its button's id: the enum's value, 0 while nothing is chosen.
    const auto chosen = [this](const QString& group) { return qMax(0, m_groups.value(group)->checkedId()); };
    HistoryTemplate::Answers a;
    a.tobacco = HistoryTemplate::Tobacco(chosen(TobaccoGroup));
    a.tobaccoText = m_tobaccoText->text();
    a.alcohol = HistoryTemplate::Alcohol(chosen(AlcoholGroup));
    a.alcoholText = m_alcoholText->text();
    a.career = HistoryTemplate::Career(chosen(CareerGroup));
    a.job = m_job->text();
    a.marital = HistoryTemplate::Marital(chosen(MaritalGroup));
    a.faith = m_faith->isChecked();
    a.faithText = m_faithText->text();
    // Hash order is arbitrary, so problems come out in no set order; transfer reorders them by the
    // fixed list.
    for (auto it = m_problems.cbegin(); it != m_problems.cend(); ++it)
        if (it.value()->isChecked())
            a.problems << it.key();
    return a;
}

void TFormPtHistoryTemplate::TransferDataClick()
{
    // Marks the dialog answered, so a reject arriving before the window is next activated closes
    // without asking.
    m_answered = true;
    accept();
}

void TFormPtHistoryTemplate::CancelClick()
{
    m_answered = true;
    // Calls the base reject directly, skipping the override's question.
    QDialog::reject();
}

void TFormPtHistoryTemplate::reject()
{
    // Once a button or an earlier close has answered, the close just rejects.
    if (m_answered) {
        QDialog::reject();
        return;
    }
    // Set before the prompt, so a second close request while the question is open does not ask
    // again. Yes accepts, as if Transfer Data had been clicked.
    m_answered = true;
    if (Prompter::current().confirm(QStringLiteral("Do you want to transfer data?")))
        accept();
    else
        QDialog::reject();
}

void TFormPtHistoryTemplate::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Each time the dialog becomes the active window, the close box asks again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_answered = false;
}
