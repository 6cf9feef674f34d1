#include "ui/HelpWindow.h"

#include <QFile>
#include <QTextBrowser>
#include <QUrl>

static void InitHelpResources()
{
    Q_INIT_RESOURCE(help);
}

namespace Zyl {

HelpWindow::~HelpWindow()
{
    delete m_browser.data();
}

QString HelpWindow::TopicFor(std::int32_t context)
{
    InitHelpResources();
    const QString path = QStringLiteral(":/help/topic%1.html").arg(context, 4, 10, QLatin1Char('0'));
    return context > 0 && QFile::exists(path) ? path : QString();
}

void HelpWindow::showContext(std::int32_t context)
{
    QString topic = TopicFor(context);
    if (topic.isEmpty())
        topic = TopicFor(10);
    if (!m_browser) {
        // A window of its own, kept above the frame but not modal.
        m_browser = new QTextBrowser(m_owner);
        m_browser->setWindowFlag(Qt::Window);
        m_browser->setAttribute(Qt::WA_DeleteOnClose);
        m_browser->setWindowTitle(QStringLiteral("ZYL Help"));
        m_browser->setOpenLinks(true);
        m_browser->resize(520, 420);
    }
    m_browser->setSource(QUrl(QStringLiteral("qrc") + topic));
    m_topic = topic;
    m_browser->show();
    m_browser->raise();
}

void HelpWindow::close()
{
    if (m_browser)
        m_browser->close();
}

QWidget* HelpWindow::window() const
{
    return m_browser.data();
}

} // namespace Zyl
