// The main of the tests that make Qt widgets: a QApplication on Qt's offscreen platform, since no
// display is needed to paint a widget into a picture, then every test.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
