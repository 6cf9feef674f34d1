#pragma once
// The message boxes of the program, reachable from the core without
// widgets. The application installs a sink that shows real boxes; tests
// install a RecordingMessages that answers from a script and keeps every
// message shown.
//
// Titles: warnings carry "ZYL5.xxx", questions "ZYL5.x"; numbered errors
// and plain notices pass no title, so the box shows the application title.

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

namespace Zyl {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };
// The box's icon. ByTitle: a warning's for a box titled "ZYL5.xxx", else
// an information's for OK only and a question's for the others.
enum class MsgIcon { ByTitle, Information, Warning, Critical, Question };

inline const QString WarningTitle = QStringLiteral("ZYL5.xxx");
inline const QString QuestionTitle = QStringLiteral("ZYL5.x");
inline const QString ApplicationTitle = QStringLiteral("ZYL5");

struct ShownMessage {
    QString text;
    QString title;
    MsgButtons buttons;
    // What went wrong, in words, shown below a numbered text ("Error
    // 2951"); empty for most messages.
    QString detail = {};
    MsgIcon icon = MsgIcon::ByTitle;
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual MsgAnswer show(const ShownMessage& message) = 0;
};

// The sink in use; nullptr restores the default, which writes to stderr
// and answers Ok, or Cancel for a question (never loses data unasked).
void SetMessageSink(MessageSink* sink);
MessageSink* CurrentMessageSink();

// Shows text with an explicit title (empty: the application title).
MsgAnswer ShowMessage(const QString& text, const QString& title = QString(), MsgButtons buttons = MsgButtons::Ok);
// A warning titled "ZYL5.xxx".
MsgAnswer ShowWarning(const QString& text, MsgButtons buttons = MsgButtons::Ok);
// The same, OK only, with the cause in words below it.
void ShowWarning(const QString& text, const QString& detail);
// An OK-only box titled "ZYL5.xxx" with the information icon: a notice
// of what the program did not do, not of a fault.
void ShowInformation(const QString& text);
// An OK-only error box titled "ZYL5.xxx" with the critical icon: a value
// refused by a limit.
void ShowError(const QString& text);
// The same with the cause in words below it (nothing when `detail` is empty).
void ShowError(const QString& text, const QString& detail);
// A question titled "ZYL5.x".
MsgAnswer AskQuestion(const QString& text, MsgButtons buttons = MsgButtons::YesNoCancel);
// A question titled "ZYL5.x" with the warning icon: one whose answer may
// lose work (a file overwritten, a window closed unsaved).
MsgAnswer AskWarning(const QString& text, MsgButtons buttons = MsgButtons::YesNoCancel);
// A numbered error or a plain notice: the application title.
void ShowNotice(const QString& text);
// The same with the cause in words below it (nothing when `detail` is empty).
void ShowNotice(const QString& text, const QString& detail);

// Test sink: answers questions from a queue (Ok/Cancel default when the
// queue is empty), keeps every message. Installs itself for its lifetime.
class RecordingMessages : public MessageSink {
public:
    RecordingMessages();
    ~RecordingMessages() override;
    MsgAnswer show(const ShownMessage& message) override;

    void answer(MsgAnswer a) { m_answers.push_back(a); }
    const std::vector<ShownMessage>& shown() const { return m_shown; }
    QStringList texts() const;
    // The details, in the same order; "" where a message had none.
    QStringList details() const;
    void clear() { m_shown.clear(); }

private:
    std::deque<MsgAnswer> m_answers;
    std::vector<ShownMessage> m_shown;
    MessageSink* m_previous;
};

} // namespace Zyl
