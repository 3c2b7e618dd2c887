#pragma once
// The base of every test class and the one `main` of every test program. A Qt warning that a
// test does not expect fails the test that caused it; the offscreen platform's notes about
// what it cannot do (raise a window, grab the keyboard, pass size hints on) are expected.

#include <QObject>
#include <QTest>

class MedrovaTestCase : public QObject {
    Q_OBJECT
protected Q_SLOTS:
    // Runs before every test function. A test class that needs its own per-test set-up
    // overrides setUp(), never init(), so that the warning check stays on.
    void init();

protected:
    virtual void setUp() {}
};

// Runs the test object in the application type its libraries call for, as QTEST_MAIN does.
// Fails at once when a test class hides init(), which would switch the warning check off.
int medrovaTestMain(int argc, char** argv, MedrovaTestCase& test);

#if defined(QT_WIDGETS_LIB)
#include <QApplication>
using MedrovaTestApplication = QApplication;
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
using MedrovaTestApplication = QGuiApplication;
#endif
#include <QCoreApplication>

#define MEDROVA_TEST_MAIN_WITH(Application, TestClass)                                                                 \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        Application app(argc, argv);                                                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return medrovaTestMain(argc, argv, test);                                                                      \
    }

// A test with windows or documents: the application its libraries call for.
#define MEDROVA_TEST_MAIN(TestClass) MEDROVA_TEST_MAIN_WITH(MedrovaTestApplication, TestClass)
// A test of plain logic: no window system at all.
#define MEDROVA_GUILESS_TEST_MAIN(TestClass) MEDROVA_TEST_MAIN_WITH(QCoreApplication, TestClass)
