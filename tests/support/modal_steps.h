#pragma once
// Driving modal windows from a test: a step runs once the window is up, while its own event
// loop runs; and typing into a text editor as the user would. Header-only.

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <type_traits>

// Runs `step` on the first visible modal window of type W (polled, so that it also finds a
// window opened after another one has closed).
template <class W> void onModal(std::function<void(W*)> step)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        step(w);
    });
    timer->start();
}

// Runs `step` once the modal window of type W opened by `open` is up.
template <class W = QDialog>
void whenModal(const std::function<void()>& open, const std::function<void(std::type_identity_t<W>*)>& step)
{
    bool ran = false;
    onModal<W>([&](W* w) {
        ran = true;
        step(w);
    });
    open();
    QVERIFY(ran);
}

// Replaces the editor's text as the user would (a text set by the program is not a change).
inline void typeInto(QPlainTextEdit* edit, const QString& text)
{
    edit->selectAll();
    if (text.isEmpty())
        edit->textCursor().removeSelectedText();
    else
        edit->insertPlainText(text);
}
