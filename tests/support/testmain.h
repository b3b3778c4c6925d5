#pragma once

#include "faults.h"

#include <QTest>

// QTEST_MAIN / QTEST_GUILESS_MAIN, entering a private mount namespace before Qt starts threads.
#define SUMIRO_TEST_MAIN(TestObject, ApplicationType)                                              \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        Faults::EnterPrivateMountNamespace();                                                      \
        ApplicationType app(argc, argv);                                                           \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
