#pragma once
// A real X desktop for the tests that need one: an Xvfb server on a free
// display with the openbox window manager, started before the test
// program's QApplication (which then runs on the xcb platform) and stopped
// after it. Register it before ZylTest::QtTestApp:
//
//     [[maybe_unused]] const auto* const kDesktop = ZylTest::XDesktop::Install();
//
// The screen is ZYL_DESKTOP_SCREEN pixels ("1920x1080"), 1400 x 1000 when
// that is not set.
//
// Where no X server can start (Xvfb missing or refused), the application
// runs offscreen and XDesktop::skipReason() says why; the tests then skip.

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>

namespace ZylTest {

class XDesktop final : public ::testing::Environment {
public:
    static ::testing::Environment* Install();

    // Empty while the desktop runs; else why there is none.
    static const std::string& skipReason() { return s_skipReason; }
    // The display's name (":12").
    static const std::string& display() { return s_display; }
    // The screen's size, "1400x1000" unless ZYL_DESKTOP_SCREEN says another.
    static std::string screenSize();

    void SetUp() override;
    void TearDown() override;

private:
    bool startServer();
    bool startWindowManager();

    pid_t m_server = -1;
    pid_t m_manager = -1;
    static inline std::string s_skipReason = "the desktop was not started";
    static inline std::string s_display;
};

} // namespace ZylTest
