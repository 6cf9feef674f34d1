// The message boxes the core's messages become: each with the icon its
// kind names (information, error, warning, question), and its title.

#include "support/QtTestApp.h"
#include "ui/QtMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_messages", ZylTest::AtExit::Delete);

// What the box showed. If no modal box is ever seen, these defaults stay and every expectation
// below fails.
struct Seen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
};

// Runs `show` with the Qt sink installed and looks at the box it opens,
// then dismisses it with its first button.
Seen Shown(const std::function<void()>& show)
{
    Zyl::QtMessages sink;
    Zyl::SetMessageSink(&sink);
    Seen seen;
    QTimer look;
    // The timer fires inside the box's own modal event loop while show() blocks, so the box is
    // read while it is open. Ticks before the box exists find no modal widget and return.
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // This is read before the click, because the click ends the box's modal run and lets
        // show() return.
        seen = {box->icon(), box->windowTitle(), box->text()};
        box->buttons().value(0)->click();
    });
    look.start(10);
    show();
    // Unset before `sink` goes out of scope, so no later message reaches a destroyed sink.
    Zyl::SetMessageSink(nullptr);
    return seen;
}

TEST(QtMessages, EachKindOfMessageShowsItsIcon)
{
    // Every case shows the text "a". Adding a cause or a choice of buttons keeps the icon and
    // title of the plain message of that kind.
    const struct {
        const char* name;
        std::function<void()> show;
        QMessageBox::Icon icon;
        QString title;
    } cases[] = {
        {"information", [] { Zyl::ShowInformation(QStringLiteral("a")); }, QMessageBox::Information, Zyl::WarningTitle},
        {"error", [] { Zyl::ShowError(QStringLiteral("a")); }, QMessageBox::Critical, Zyl::WarningTitle},
        {"error with its cause", [] { Zyl::ShowError(QStringLiteral("a"), QStringLiteral("why")); },
         QMessageBox::Critical, Zyl::WarningTitle},
        {"warning", [] { Zyl::ShowWarning(QStringLiteral("a")); }, QMessageBox::Warning, Zyl::WarningTitle},
        {"warning with its cause", [] { Zyl::ShowWarning(QStringLiteral("a"), QStringLiteral("why")); },
         QMessageBox::Warning, Zyl::WarningTitle},
        {"notice", [] { Zyl::ShowNotice(QStringLiteral("a")); }, QMessageBox::Information, Zyl::ApplicationTitle},
        {"question", [] { Zyl::AskQuestion(QStringLiteral("a")); }, QMessageBox::Question, Zyl::QuestionTitle},
        {"question that may lose work", [] { Zyl::AskWarning(QStringLiteral("a")); }, QMessageBox::Warning,
         Zyl::QuestionTitle},
        {"warning with a choice", [] { Zyl::ShowWarning(QStringLiteral("a"), Zyl::MsgButtons::YesNoCancel); },
         QMessageBox::Warning, Zyl::WarningTitle},
    };
    for (const auto& c : cases) {
        // Names the case in any failure message, since all cases share the same checks.
        SCOPED_TRACE(c.name);
        const Seen seen = Shown(c.show);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.text, QStringLiteral("a"));
    }
}

} // namespace
