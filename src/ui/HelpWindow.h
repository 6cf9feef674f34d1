#pragma once
// The help viewer: a window showing the program's HTML help topics
// (resources ":/help/topicNNNN.html"), chosen by context number, with
// links between topics, Back, Contents and its own Close. An unknown
// number shows the contents topic.

#include "document/ContextIDs.h"

#include <QPointer>
#include <QString>

class QTextBrowser;
class QWidget;

namespace Zyl {

class HelpWindow : public ContextIDs::HelpViewer {
public:
    explicit HelpWindow(QWidget* owner) : m_owner(owner) {}
    ~HelpWindow() override;

    void showContext(std::int32_t context) override;
    void close() override;

    // Resource path of a context's topic ("" when there is none).
    static QString TopicFor(std::int32_t context);
    // The viewer window, nullptr until the first topic was shown.
    QWidget* window() const;
    // The topic shown (also after a link was followed).
    QString shownTopic() const { return m_topic; }
    // The topic text widget, nullptr until the first topic was shown.
    QTextBrowser* browser() const;

private:
    void build();

    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_window;
    QPointer<QTextBrowser> m_browser;
    QString m_topic;
};

} // namespace Zyl
