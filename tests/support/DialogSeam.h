#pragma once
// The program's dialog seam (ui/Dialogs.h) for one test or fixture: the
// guard keeps the seam as it finds it and puts it back when it goes, so a
// test replaces an answer in one line and leaks it into no other test:
//     ZylTest::DialogSeamGuard dialogs;
//     Zyl::Dialogs().file = [](const Zyl::FileQuestion&) { return QString(); };

#include "ui/Dialogs.h"

#include <QDialog>
#include <QString>

namespace ZylTest {

class DialogSeamGuard {
public:
    DialogSeamGuard() : m_saved(Zyl::Dialogs()) {}
    ~DialogSeamGuard() { Zyl::Dialogs() = m_saved; }
    DialogSeamGuard(const DialogSeamGuard&) = delete;
    DialogSeamGuard& operator=(const DialogSeamGuard&) = delete;

private:
    Zyl::DialogSeam m_saved;
};

// Answers that never block: every file dialog cancelled, every modal run
// returning at once.
inline QString CancelFile(const Zyl::FileQuestion&)
{
    return QString();
}
inline void SkipModal(QDialog*) {}
// A save dialog where the user takes the name it proposes (a new window's
// made-up name, say).
inline QString TakeProposedName(const Zyl::FileQuestion& question)
{
    return question.preset;
}

} // namespace ZylTest
