#pragma once

#include "faults.h"

#include <QTest>

// QTEST_MAIN / QTEST_GUILESS_MAIN for a program with rows that run in a mount namespace of their
// own (SUMIRO_IN_MOUNT_NAMESPACE): such a row's child enters it before Qt starts threads.
#define SUMIRO_TEST_MAIN(TestObject, ApplicationType)                                              \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        Faults::RowChild::Start(argc, argv);                                                       \
        ApplicationType app(argc, argv);                                                           \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
