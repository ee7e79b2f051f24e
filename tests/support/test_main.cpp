#include <gtest/gtest.h>

#include <QApplication>

// One QApplication per test program, so widget, network and SQL tests share
// one entry point; QT_QPA_PLATFORM=offscreen comes from CTest.
int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
