// tests/ui/QtTestMain.cpp - the Qt suites' main: one QApplication for the whole run.
//
// Application objects come and go per test; the QApplication under them stays, as Qt wants.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QApplication QtApp(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
