#include "ui/HelpWindow.h"

#include "ui/WindowLifetime.h"
#include "ui/WindowPlacement.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

static void InitHelpResources()
{
    Q_INIT_RESOURCE(help);
}

namespace Zyl {

namespace {

// Closes the window it filters on an Escape that none of its controls took.
class EscapeCloses final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                static_cast<QWidget*>(watched)->close();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

HelpWindow::~HelpWindow()
{
    Zyl::Delete(m_window.data());
}

QString HelpWindow::TopicFor(std::int32_t context)
{
    InitHelpResources();
    const QString path = QStringLiteral(":/help/topic%1.html").arg(context, 4, 10, QLatin1Char('0'));
    return context > 0 && QFile::exists(path) ? path : QString();
}

void HelpWindow::build()
{
    // Not modal, but transient for the frame (a dialog type with a
    // parent), so that the window manager keeps it above the frame: a
    // click into a measurement window or the frame's empty area raises
    // the frame, which would otherwise cover it.
    m_window = new PlacedWindow<QWidget>(m_owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                                      Qt::WindowMinMaxButtonsHint);
    m_window->setObjectName(QStringLiteral("HelpWindow"));
    SetDeleteOnClose(m_window);
    m_window->setWindowTitle(QStringLiteral("ZYL Help"));
    m_browser = new QTextBrowser(m_window);
    m_browser->setOpenLinks(true);
    auto* back = new QPushButton(QStringLiteral("Back"), m_window);
    back->setObjectName(QStringLiteral("Back"));
    back->setEnabled(false);
    auto* contents = new QPushButton(QStringLiteral("Contents"), m_window);
    contents->setObjectName(QStringLiteral("Contents"));
    auto* close = new QPushButton(QStringLiteral("Close"), m_window);
    close->setObjectName(QStringLiteral("Close"));
    auto* row = new QHBoxLayout;
    row->addWidget(back);
    row->addWidget(contents);
    row->addStretch();
    row->addWidget(close);
    auto* layout = new QVBoxLayout(m_window);
    layout->addWidget(m_browser);
    layout->addLayout(row);
    QObject::connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    QObject::connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    QObject::connect(contents, &QPushButton::clicked, m_browser,
                     [this] { m_browser->setSource(QUrl(QStringLiteral("qrc") + TopicFor(10))); });
    QObject::connect(close, &QPushButton::clicked, m_window, &QWidget::close);
    // Escape leaves it as it leaves every tool window.
    m_window->installEventFilter(new EscapeCloses(m_window));
    QObject::connect(m_browser, &QTextBrowser::sourceChanged, m_browser, [this](const QUrl& url) {
        // "qrc:/help/..." back to the resource path the topics are named by.
        m_topic = url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path() : url.toString();
    });
    m_window->resize(640, 560);
}

void HelpWindow::showContext(std::int32_t context)
{
    QString topic = TopicFor(context);
    if (topic.isEmpty())
        topic = TopicFor(10);
    if (!m_window)
        build();
    m_browser->setSource(QUrl(QStringLiteral("qrc") + topic));
    m_topic = topic;
    if (!m_window->isVisible()) {
        // The first showing: at the right of the frame's area, unless
        // there is room beside the window the user reads about (the
        // showing's placement rule).
        if (!m_window->testAttribute(Qt::WA_Moved)) {
            const QRect area = ToolWindowArea(m_owner);
            m_window->move(area.right() + 1 - m_window->width(), area.top());
            m_window->setAttribute(Qt::WA_Moved, false);
        }
    }
    m_window->show();
    m_window->raise();
}

void HelpWindow::close()
{
    if (m_window)
        m_window->close();
}

QTextBrowser* HelpWindow::browser() const
{
    return m_browser.data();
}

QWidget* HelpWindow::window() const
{
    return m_window.data();
}

} // namespace Zyl
