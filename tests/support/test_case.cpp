/*
 * Switches the per-test warning check on, and refuses to run a test class that could switch it off
 * by declaring its own init().
 */
#include "support/test_case.h"

#include <QMetaMethod>
#include <QRegularExpression>
#include <cstdio>

void MedrovaTestCase::init()
{
    // The negative lookahead makes every warning but the three offscreen platform notes fail the
    // test. It is set before setUp(), so warnings from set-up count too.
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("^(?!This plugin does not support (propagateSizeHints|raise|grabbing the keyboard)).*")));
    setUp();
}

int medrovaTestMain(int argc, char** argv, MedrovaTestCase& test)
{
    const QMetaObject* mo = test.metaObject();
    const int init = mo->indexOfMethod("init()");
    // indexOfMethod finds the most derived init(), so any other enclosing meta-object means a
    // subclass declared it.
    if (init < 0 || mo->method(init).enclosingMetaObject() != &MedrovaTestCase::staticMetaObject) {
        std::fprintf(stderr, "%s declares init(); override setUp() instead\n", mo->className());
        return 1;
    }
    return QTest::qExec(&test, argc, argv);
}
