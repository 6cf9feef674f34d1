/*
 * Sends every message of the program through one sink: each Show and Ask function builds a
 * ShownMessage with its title, buttons, detail and icon and hands it to CurrentMessageSink(). That
 * is the installed sink, or a file-local sink that prints to stderr when none is installed. A
 * RecordingMessages takes the installed sink's place for its lifetime and then restores the one it
 * found, so recorders must end in reverse order of creation.
 */
#include "document/Messages.h"

#include <cstdio>

namespace Zyl {

namespace {

class StderrMessages : public MessageSink {
public:
    MsgAnswer show(const ShownMessage& m) override
    {
        if (m.detail.isEmpty())
            std::fprintf(stderr, "[%s] %s\n", qPrintable(m.title), qPrintable(m.text));
        else
            std::fprintf(stderr, "[%s] %s: %s\n", qPrintable(m.title), qPrintable(m.text), qPrintable(m.detail));
        // The stderr sink cannot ask anyone, so it picks an answer by button set: Ok for an OK
        // box, No for Yes/No, and Cancel wherever Cancel is offered. RecordingMessages::show uses
        // the same answers by default.
        switch (m.buttons) {
        case MsgButtons::Ok:
            return MsgAnswer::Ok;
        case MsgButtons::OkCancel:
        case MsgButtons::YesNoCancel:
            return MsgAnswer::Cancel;
        case MsgButtons::YesNo:
            return MsgAnswer::No;
        }
        // Reached only when buttons holds a value outside the four enumerators.
        return MsgAnswer::Ok;
    }
};

StderrMessages g_stderrSink;
// Null until SetMessageSink or a RecordingMessages installs a sink; while it is null,
// CurrentMessageSink falls back to g_stderrSink.
MessageSink* g_sink = nullptr;

} // namespace

void SetMessageSink(MessageSink* sink)
{
    g_sink = sink;
}
MessageSink* CurrentMessageSink()
{
    return g_sink ? g_sink : &g_stderrSink;
}

MsgAnswer ShowMessage(const QString& text, const QString& title, MsgButtons buttons)
{
    // An empty title, which is ShowMessage's default, becomes ApplicationTitle. AskQuestion and
    // ShowNotice also come through here, so their boxes keep the ByTitle icon.
    return CurrentMessageSink()->show({text, title.isEmpty() ? ApplicationTitle : title, buttons});
}

MsgAnswer ShowWarning(const QString& text, MsgButtons buttons)
{
    return CurrentMessageSink()->show({text, WarningTitle, buttons, {}, MsgIcon::Warning});
}

MsgAnswer AskQuestion(const QString& text, MsgButtons buttons)
{
    return ShowMessage(text, QuestionTitle, buttons);
}

MsgAnswer AskWarning(const QString& text, MsgButtons buttons)
{
    return CurrentMessageSink()->show({text, QuestionTitle, buttons, {}, MsgIcon::Warning});
}

void ShowWarning(const QString& text, const QString& detail)
{
    CurrentMessageSink()->show({text, WarningTitle, MsgButtons::Ok, detail, MsgIcon::Warning});
}

void ShowInformation(const QString& text)
{
    CurrentMessageSink()->show({text, WarningTitle, MsgButtons::Ok, {}, MsgIcon::Information});
}

void ShowError(const QString& text)
{
    ShowError(text, QString());
}

void ShowError(const QString& text, const QString& detail)
{
    CurrentMessageSink()->show({text, WarningTitle, MsgButtons::Ok, detail, MsgIcon::Critical});
}

void ShowNotice(const QString& text)
{
    ShowMessage(text, ApplicationTitle, MsgButtons::Ok);
}

void ShowNotice(const QString& text, const QString& detail)
{
    CurrentMessageSink()->show({text, ApplicationTitle, MsgButtons::Ok, detail});
}

// Saves whichever sink was installed, possibly null, and takes its place; the destructor puts it
// back.
RecordingMessages::RecordingMessages() : m_previous(g_sink)
{
    g_sink = this;
}
RecordingMessages::~RecordingMessages()
{
    g_sink = m_previous;
}

MsgAnswer RecordingMessages::show(const ShownMessage& m)
{
    m_shown.push_back(m);
    // Scripted answers are used in queue order, one per message of any kind, so an OK-only notice
    // also consumes one.
    if (!m_answers.empty()) {
        const MsgAnswer a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    // With the queue empty, this gives the same answers as the stderr sink.
    switch (m.buttons) {
    case MsgButtons::Ok:
        return MsgAnswer::Ok;
    case MsgButtons::YesNo:
        return MsgAnswer::No;
    default:
        return MsgAnswer::Cancel;
    }
}

QStringList RecordingMessages::texts() const
{
    QStringList out;
    for (const auto& m : m_shown)
        out << m.text;
    return out;
}

QStringList RecordingMessages::details() const
{
    QStringList out;
    for (const auto& m : m_shown)
        out << m.detail;
    return out;
}

} // namespace Zyl
