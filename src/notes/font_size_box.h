#pragma once
// FontSizeBox: the toolbar's font size box: a text box with an up-down control. Which keys it
// takes and what a change does are the editing commands' business; the box only reports.

#include <QAbstractSpinBox>
#include <functional>

class FontSizeBox : public QAbstractSpinBox
{
    Q_OBJECT
public:
    explicit FontSizeBox(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // Decides for each typed character (Backspace comes as '\b') whether the box takes it.
    void setKeyFilter(std::function<bool(QChar)> accepts) { m_accepts = std::move(accepts); }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString&) const override {}

Q_SIGNALS:
    // Every change of the text, typed, stepped or set.
    void textChanged(const QString& text);

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<bool(QChar)> m_accepts;
};
