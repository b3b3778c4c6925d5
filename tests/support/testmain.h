#pragma once

#include <QTest>

#ifdef Q_OS_LINUX
#include "faults.h"
#endif

namespace TestMain {

// In a row's child on Linux, enters its mount namespace before Qt starts threads. Elsewhere no
// row runs in a child.
inline void Start([[maybe_unused]] int &argc, [[maybe_unused]] char **argv)
{
#ifdef Q_OS_LINUX
    Faults::RowChild::Start(argc, argv);
#endif
}

} // namespace TestMain

// QTEST_MAIN / QTEST_GUILESS_MAIN for a program with rows that run in a mount namespace of their
// own (SUMIRO_IN_MOUNT_NAMESPACE): such a row's child enters it before Qt starts threads.
#define SUMIRO_TEST_MAIN(TestObject, ApplicationType)                                              \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestMain::Start(argc, argv);                                                               \
        ApplicationType app(argc, argv);                                                           \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
