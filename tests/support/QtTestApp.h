#pragma once
// The QApplication of a test program, made the same way in every program
// that needs one. One source file of the program says, at namespace scope,
//
//     [[maybe_unused]] const auto* const kQtTestApp =
//         ZylTest::QtTestApp::Install("test_name", ZylTest::AtExit::Delete);
//
// The application is then created before the first test (with the
// program's name as argv[0]) and reached through ZylTest::QtTestApp::App()
// or QApplication's statics.
//
// At the end of the run:
// - AtExit::Delete destroys it after the last test, before the exit-time
//   statics: destroyed among them, after Qt's own, it would touch freed
//   state (input devices, fonts, platform data).
// - AtExit::Keep never destroys it. A program that sends synthetic mouse
//   events must keep it: those events make Qt create a fallback pointing
//   device, and deleting the application leaves that device to be torn down
//   among the exit-time statics, where it touches freed state.

#include "platform/files/QtSettingsFolder.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

namespace ZylTest {

enum class AtExit { Delete, Keep };

class QtTestApp final : public ::testing::Environment {
public:
    // Registers the application with GoogleTest; call it once per program.
    static ::testing::Environment* Install(const char* programName, AtExit atExit)
    {
        return ::testing::AddGlobalTestEnvironment(new QtTestApp(programName, atExit));
    }

    // The application; only from the first test on.
    static QApplication& App() { return *s_app; }

    // Gives the application the names the program itself runs under
    // (src/app/main.cpp): they decide where its settings are kept.
    static void UseProgramNames()
    {
        QApplication::setApplicationName(QStringLiteral("ZYL5"));
        QApplication::setOrganizationName(QStringLiteral("ZYL"));
    }

    void SetUp() override
    {
        // QApplication keeps argc and argv for its whole life, which with
        // AtExit::Keep outlasts every static: the name is never freed.
        static int argc = 1;
        static char* argv[] = {qstrdup(m_name.c_str()), nullptr};
        // As the program: Qt's dialogs keep nothing in the user's
        // "QtProject.conf". Outlives the application, also one kept.
        static const Files::QtSettingsFolder qtSettings;
        s_app = new QApplication(argc, argv);
    }

    void TearDown() override
    {
        if (m_atExit == AtExit::Delete)
            delete s_app;
        s_app = nullptr;
    }

private:
    QtTestApp(const char* programName, AtExit atExit) : m_name(programName), m_atExit(atExit) {}

    std::string m_name;
    AtExit m_atExit;
    static inline QApplication* s_app = nullptr;
};

} // namespace ZylTest
