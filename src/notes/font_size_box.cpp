/*
 * A spin box that holds free text, not a numeric value. It re-emits every change of its line edit
 * as its own textChanged signal and lets an optional key filter refuse typed characters before the
 * base class sees them. The arrows step from the current text through FontSizeRules::stepped.
 */
#include "notes/font_size_box.h"

#include "notes/font_size_rules.h"

#include <QKeyEvent>
#include <QLineEdit>

FontSizeBox::FontSizeBox(QWidget* parent) : QAbstractSpinBox(parent)
{
    setObjectName(QStringLiteral("FontSizeBox"));
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(false);
    setKeyboardTracking(true);
    lineEdit()->setText(QStringLiteral("10"));
    connect(lineEdit(), &QLineEdit::textChanged, this, &FontSizeBox::textChanged);
    // The width fits three digits plus 36 pixels for the arrows and frame.
    setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("000")) + 36);
}

QString FontSizeBox::text() const
{
    return lineEdit()->text();
}

void FontSizeBox::setText(const QString& text)
{
    // An unchanged text is not set again, so no extra textChanged is emitted.
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

void FontSizeBox::stepBy(int steps)
{
    // For example, "10" stepped by +1 becomes "11", and "abc" stepped by +1 starts from StepMin
    // and becomes "8". The text is then selected, so further typing replaces it.
    setText(QString::number(FontSizeRules::stepped(text(), steps)));
    selectAll();
}

QValidator::State FontSizeBox::validate(QString&, int&) const
{
    // Everything typed reaches the change handler, which corrects it.
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled FontSizeBox::stepEnabled() const
{
    bool ok = false;
    const int value = text().toInt(&ok);
    StepEnabled e = StepNone;
    // Text that is no number keeps both arrows enabled, because stepping then starts from StepMin.
    if (!ok || value < FontSizeRules::StepMax)
        e |= StepUpEnabled;
    if (!ok || value > FontSizeRules::StepMin)
        e |= StepDownEnabled;
    return e;
}

void FontSizeBox::keyPressEvent(QKeyEvent* event)
{
    QChar typed;
    // Backspace is passed to the filter as '\b'. Delete, Return, Enter, Escape, Tab and keys with
    // no text leave typed null, so they skip the filter and always reach the base class.
    if (event->key() == Qt::Key_Backspace)
        typed = QLatin1Char('\b');
    else if (event->key() != Qt::Key_Delete && event->key() != Qt::Key_Return &&
             event->key() != Qt::Key_Enter && event->key() != Qt::Key_Escape && event->key() != Qt::Key_Tab &&
             !event->text().isEmpty())
        typed = event->text().front();
    if (!typed.isNull() && m_accepts && !m_accepts(typed)) {
        event->accept(); // refused: nothing happens
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}
