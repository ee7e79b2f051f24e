#include <gtest/gtest.h>

#include <QApplication>

// One QApplication per test program, so widget, network and SQL tests share
// one entry point. CTest asks every program for its list of cases
// (--gtest_list_tests) before it runs them, without the tests' environment and
// with no display: the list is answered before any application exists.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
