// The extension every save dialog adds to a name typed without one, for
// the filters the program's windows give, and the dialogs behind the
// dialog seam.

#include "support/DialogSeam.h"
#include "support/QtTestApp.h"
#include "ui/FileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

[[maybe_unused]] const auto* const kQtTestApp =
    ZylTest::QtTestApp::Install("test_file_dialogs", ZylTest::AtExit::Delete);

TEST(FileDialogs, AFilterNamesItsFirstPlainExtension)
{
    const struct {
        const char* filter;
        const char* extension;
    } cases[] = {
        {"Overlay files (*.oly)|*.oly", "oly"},
        {"zyl files (*.zyl)", "zyl"},
        {"Text files (*.txt)|*.txt", "txt"},
        {"*.cal Files (*.cal)", "cal"},
        {"pcm files (*.pcm)|*.pcm", "pcm"},
        {"All files (*.*)", ""},
        {"All files (*)", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Zyl::FilterExtension(QString::fromLatin1(c.filter)), QString::fromLatin1(c.extension)) << c.filter;
}

TEST(FileDialogs, ANameWithoutADotGetsTheFiltersExtension)
{
    const QString oly = QStringLiteral("Overlay files (*.oly)|*.oly");
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {
        {"/home/me/room1", "/home/me/room1.oly"},
        {"room1", "room1.oly"},
        {"/home/me/room1.oly", "/home/me/room1.oly"},
        // Typed with an extension of the user's own: kept, as Qt's dialog does.
        {"/home/me/room1.bak", "/home/me/room1.bak"},
        {"/home/me/room1.", "/home/me/room1."},
        // The dot of a folder is not the file's.
        {"/home/me.d/room1", "/home/me.d/room1.oly"},
        // Cancelled, or a folder only: nothing to add to.
        {"", ""},
        {"/home/me/", "/home/me/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Zyl::WithFilterExtension(QString::fromLatin1(c.typed), oly), QString::fromLatin1(c.written))
            << c.typed;
    EXPECT_EQ(Zyl::WithFilterExtension(QStringLiteral("notes"), QStringLiteral("All files (*)")),
              QStringLiteral("notes"));
}

// The dialog Qt builds for each kind of question, looked at while it is
// up and then cancelled: the modes, the shown filter, the extension a
// typed name gets, who asks before a file is replaced, the start folder.
TEST(FileDialogs, EachKindOfQuestionBuildsItsDialog)
{
    QTemporaryDir start;
    ASSERT_TRUE(start.isValid());
    using Kind = Zyl::FileDialogKind;
    const struct {
        Kind kind;
        bool completes;
        const char* filter;
        QFileDialog::AcceptMode accept;
        QFileDialog::FileMode mode;
        const char* suffix;
        bool dialogConfirms;
    } cases[] = {
        {Kind::Open, false, "zyl files (*.zyl)", QFileDialog::AcceptOpen, QFileDialog::ExistingFile, "", false},
        {Kind::Open, true, "*.cal Files (*.cal)", QFileDialog::AcceptOpen, QFileDialog::ExistingFile, "cal", false},
        {Kind::Save, false, "Overlay files (*.oly)|*.oly", QFileDialog::AcceptSave, QFileDialog::AnyFile, "oly", false},
        {Kind::SaveReplacing, false, "zyl files (*.zyl)", QFileDialog::AcceptSave, QFileDialog::AnyFile, "zyl", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        Zyl::FileQuestion question;
        question.kind = c.kind;
        question.title = QStringLiteral("Asked");
        question.preset = start.path();
        question.filter = QString::fromLatin1(c.filter);
        question.openCompletesName = c.completes;
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = true;
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Asked"));
            EXPECT_EQ(dialog->acceptMode(), c.accept);
            EXPECT_EQ(dialog->fileMode(), c.mode);
            EXPECT_EQ(dialog->defaultSuffix(), QString::fromLatin1(c.suffix));
            EXPECT_EQ(!dialog->testOption(QFileDialog::DontConfirmOverwrite), c.dialogConfirms || c.kind == Kind::Open);
            EXPECT_EQ(dialog->nameFilters(), QStringList{question.filter.section(QLatin1Char('|'), 0, 0)});
            EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(start.path()).canonicalPath());
            dialog->reject();
        });
        EXPECT_EQ(Zyl::RunFileDialog(question), QString());
        EXPECT_TRUE(seen);
    }
}

// A window's question reaches the seam whole, and a replaced answer is
// the window's answer.
TEST(FileDialogs, TheWindowsQuestionsGoThroughTheSeam)
{
    ZylTest::DialogSeamGuard dialogs;
    static std::vector<Zyl::FileQuestion> asked;
    asked.clear();
    Zyl::Dialogs().file = [](const Zyl::FileQuestion& question) {
        asked.push_back(question);
        return QStringLiteral("/chosen");
    };
    EXPECT_EQ(Zyl::AskOpenFileName(nullptr, QStringLiteral("Open"), QStringLiteral("/start"),
                                   QStringLiteral("zyl files (*.zyl)")),
              QStringLiteral("/chosen"));
    EXPECT_EQ(Zyl::AskSaveFileName(nullptr, QStringLiteral("Save"), QStringLiteral("name"),
                                   QStringLiteral("Text files (*.txt)|*.txt"), Zyl::FileDialogKind::SaveReplacing),
              QStringLiteral("/chosen"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].kind, Zyl::FileDialogKind::Open);
    EXPECT_EQ(asked[0].title, QStringLiteral("Open"));
    EXPECT_EQ(asked[0].preset, QStringLiteral("/start"));
    EXPECT_EQ(asked[0].filter, QStringLiteral("zyl files (*.zyl)"));
    EXPECT_FALSE(asked[0].openCompletesName);
    EXPECT_EQ(asked[1].kind, Zyl::FileDialogKind::SaveReplacing);
    EXPECT_EQ(asked[1].preset, QStringLiteral("name"));
}

} // namespace
