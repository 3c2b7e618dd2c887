// The program's message boxes open over the window the user is working in.

#include "platform/qt_prompter.h"
#include "support/modal_steps.h"
#include "support/test_case.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QtTest>

class TestQtPrompter : public MedrovaTestCase
{
    Q_OBJECT
private Q_SLOTS:
    // Just after a dialog over a window that stays on top has closed, no window is active yet;
    // a message then must still belong to that window, not open unowned underneath it.
    void messageWithNoActiveWindowBelongsToTheModalWindow()
    {
        QDialog owner(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
        QtPrompter prompter;
        QWidget* boxParent = nullptr;
        whenModal([&] { owner.exec(); },
                  [&](QDialog* d) {
                      QCOMPARE(d, &owner);
                      QApplication::setActiveWindow(nullptr);
                      onModal<QMessageBox>([&](QMessageBox* box) {
                          boxParent = box->parentWidget();
                          box->button(QMessageBox::Ok)->click();
                      });
                      prompter.information(QStringLiteral("The spelling check is complete."));
                      owner.accept();
                  });
        QCOMPARE(boxParent, &owner);
    }
};

MEDROVA_TEST_MAIN(TestQtPrompter)
#include "test_qt_prompter.moc"
