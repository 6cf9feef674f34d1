#include "app/ORV_32.h"

#include "ui/Dialogs.h"
#include "ui/DocumentMenus.h"
#include "ui/FrameMenuKeys.h"
#include "ui/WindowLifetime.h"
#include "ui/FrameCommands.h"
#include "ui/HelpWindow.h"
#include "document/ui/MainGraph.h"
#include "ui/ToolWindow.h"
#include "app/ToolWindowList.h"
#include "ui/WindowPlacement.h"
#include "ui/Windows.h"

#include "acquisition/AudioModule.h"
#include "document/ui/MeasurementWindowFactory.h"
#include "overlay/ui/OverlayGraph.h"
#include "ui/GraphCommands.h"

#include <QPointer>

#include "document/ContextIDs.h"
#include "document/MeasurementConfig.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"
#include "document/TestSignalKinds.h"
#include "document/BinaryIO.h"
#include "platform/files/IniSettings.h"
#include "platform/velk/VirtualSoundLevelMeter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>

namespace {

QPointer<ORV_32> g_frame;

// Where the frame's place is kept between runs, in the user's
// configuration folder.
constexpr char PlaceFileName[] = "Frame.ini";
constexpr char GeometryKey[] = "Frame/Geometry";
constexpr char MaximizedKey[] = "Frame/Maximized";

} // namespace

ORV_32::ORV_32(QWidget* parent) : QMainWindow(parent), m_mdi(new QMdiArea(this))
{
    g_frame = this;
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &ORV_32::subWindowActivated);
    // New measurements from any window's New Measurement command open here.
    Acquisition::NewMeasurementWindows = Zyl::MainGraphWindowFactory(m_mdi);
    createMenus();
    Zyl::ReachFrameMenusFromItsWindows(this);
    createStatusBar();
    MDIForm_Load();
}

ORV_32::~ORV_32()
{
    // Child windows still open die with the area; their activation must not
    // reach a frame that is half destroyed.
    disconnect(m_mdi, &QMdiArea::subWindowActivated, this, &ORV_32::subWindowActivated);
    if (m_documentBar)
        m_documentBar->removeEventFilter(this);
    Acquisition::NewMeasurementWindows = {};
    if (!m_unloaded)
        MDIForm_Unload();
    if (ContextIDs::CurrentHelpViewer() == m_help.get())
        ContextIDs::SetHelpViewer(nullptr);
}

QString ORV_32::mainCaption()
{
    return QStringLiteral("ZYL version 5.986 https://zyl-acoustics.org");
}

ORV_32* ORV_32::instance()
{
    return g_frame.data();
}

// --- start-up ---------------------------------------------------------------

void ORV_32::MDIForm_Load()
{
    setWindowTitle(mainCaption());

    Module1::SetDefaultConfiguration(Module1::NewMeasurementConfig);
    Module1::NewMeasurementConfig.TestSignalDistribution = Zyl::MaximumLengthSequence;
    Module1::BuiltTestSignalType = Module1::NoTestSignalBuilt;

    m_help = std::make_unique<Zyl::HelpWindow>(this);
    ContextIDs::SetHelpViewer(m_help.get());

    Module1::BufferSize = 32768;
    Module1::StartDirectory = QDir::currentPath();
    Module1::PolaritySign = 1;
    Module1::MeasurementWindowCount = 0;
    Module1::OverlayWindowCount = 0;
    Module1::NewOverlayCount = 0;

    restorePlace();

    Module1::ColourTable = Zyl::DefaultColourTable();
    Module1::LoadColourTable();

    // The overlays open measurement files, the measurement windows open
    // overlays, and both arrange windows through the frame.
    const QPointer<ORV_32> self(this);
    Zyl::Frame().area = [self]() -> QMdiArea* { return self ? self->m_mdi : nullptr; };
    Zyl::Frame().openMeasurementFile = [self](const QString& path) {
        if (self)
            MainGraph::OpenMeasurementFile(self->m_mdi, path, true);
    };
    Zyl::Frame().arrange = [self](int arrangement) {
        if (self)
            self->Arrange(arrangement);
    };
    Zyl::Frame().newOverlay = [self] {
        if (self)
            OverlayGraph::NewOverlay(self->m_mdi);
    };
    Zyl::Frame().openOverlay = [self] {
        if (!self)
            return;
        if (OverlayGraph* overlay = OverlayGraph::OpenOverlay(self->m_mdi))
            overlay->SetNewForm();
    };
    Zyl::DefineToolWindows(this);
    for (const QString& name : Zyl::StartUpToolWindows())
        Zyl::ToolWindows().window(name);

    Module1::LoadSampleRateSettings();

    // Without a sound card the program runs on the virtual room; say so,
    // or every recording would puzzle the user.
    setAudioStatus(AudioModule::AudioStatusText());
    AudioModule::LogAudioInUse();
    // The virtual room's sound-level meter reads each recording; its
    // reading is what the SPL calibration asks the user to type in.
    // It has a label of its own, so it never hides the status bar's notes.
    auto* meter = new QLabel(this);
    meter->setObjectName(QStringLiteral("SoundLevelMeter"));
    statusBar()->addPermanentWidget(meter);
    QPointer<QLabel> label(meter);
    Velk::SetSoundLevelMeterObserver([label](const Velk::SoundLevelMeterReading& r) {
        if (label && r.valid)
            label->setText(Velk::SoundLevelMeterText(r));
    });
}

QString ORV_32::placeFilePath()
{
    return QDir(Module1::UserConfigFolder()).filePath(QString::fromLatin1(PlaceFileName));
}

void ORV_32::restorePlace()
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    // The bounded reader: a file far larger than a place needs (2 GB, say)
    // is refused by its size without being read, and a broken one is not
    // used at all; the frame then opens where it would on a first start.
    Files::IniSettings settings;
    QString error;
    if (Files::ReadSettingsFile(placeFilePath(), &settings, &error) == Files::SettingsFileRead::Refused)
        Zyl::ShowNotice(
            QStringLiteral("The frame's place is not used: %1. The frame opens at its default place.").arg(error));
    const QRect saved = settings.value(QString::fromLatin1(GeometryKey)).toRect();
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    if (Zyl::FitsOneScreen(saved, screens, titleBar)) {
        setGeometry(saved);
        if (settings.value(QString::fromLatin1(MaximizedKey)).toBool())
            setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // The top left of the screen, at most of it: the frame's window
    // manager frame is outside the size given here.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const Zyl::FramePlace place = Zyl::FirstFramePlace(screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
    move(place.geometry.topLeft());
    resize(place.geometry.size() - QSize(0, titleBar));
    if (place.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void ORV_32::savePlace()
{
    // The normal geometry of a maximized frame: it opens maximized again,
    // and returns to that size when the user restores it. Whatever else a
    // readable file holds stays; a refused one is replaced. A place that
    // cannot be written does not stop the shutdown (nothing of the user's
    // is lost: the next run opens at the screen's size), but says why.
    const QString path = placeFilePath();
    Files::IniSettings settings;
    Files::ReadSettingsFile(path, &settings);
    auto keepPlace = [&] {
        settings.setValue(QString::fromLatin1(GeometryKey),
                          isMaximized() || isFullScreen() ? normalGeometry() : geometry());
        settings.setValue(QString::fromLatin1(MaximizedKey), isMaximized());
    };
    keepPlace();
    // Keys of others that, written back, would take the file past what the
    // next start reads give way: the frame's own place is what matters.
    if (static_cast<qint64>(settings.text().size()) > Files::SettingsFileLimit) {
        settings = Files::IniSettings();
        keepPlace();
    }
    QString error;
    if (!Files::WriteSettingsFile(path, settings, &error, Zyl::AskToReplaceProtected))
        Zyl::ShowNotice(QStringLiteral("The frame's place could not be kept: %1").arg(error));
}

// --- window area ------------------------------------------------------------

void ORV_32::Arrange(int arrangement)
{
    // Windows not shown yet (a measurement being made) stay out of it.
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (!sub->isHidden())
            subs.append(sub);
    if (subs.isEmpty())
        return;
    if (arrangement == 0) {
        Zyl::CascadeSubWindows(m_mdi);
        return;
    }
    // Beside the tool windows where that leaves every tile its plot.
    Zyl::TileSubWindows(m_mdi, subs,
                        arrangement == 1 ? Zyl::TileDirection::OneAboveAnother : Zyl::TileDirection::SideBySide);
}

void ORV_32::StepWindow_Click()
{
    m_mdi->activateNextSubWindow();
}

void ORV_32::subWindowActivated(QMdiSubWindow* sub)
{
    updateWindowMenu();
    if (!sub) {
        // The activation went to a window outside the area (a tool window,
        // a dialog): the last window's menus stay, unless it is gone.
        if (!m_menuOwner || m_menuOwner->isHidden())
            showMenusOf(nullptr);
        return;
    }
    showMenusOf(sub);
    // Measurement windows make themselves active; the frame does it for
    // the overlays, with their graph-window interface.
    if (auto* overlay = qobject_cast<OverlayGraph*>(sub->widget())) {
        Module1::ActiveMeasurementWindow.set(overlay, &overlay->graph());
        Module1::ActiveWindowCaption = overlay->windowTitle();
    }
}

void ORV_32::showMenusOf(QMdiSubWindow* sub)
{
    auto* menus = sub ? dynamic_cast<Zyl::DocumentMenus*>(sub->widget()) : nullptr;
    QMenuBar* own = menus ? menus->documentMenuBar() : nullptr;
    if (m_documentBar && m_documentBar != own)
        m_documentBar->removeEventFilter(this);
    m_documentBar = own;
    m_menuOwner = own ? sub : nullptr;
    if (own) {
        own->installEventFilter(this);
        if (!sub->property("zylMenusWatched").toBool()) {
            sub->setProperty("zylMenusWatched", true);
            Zyl::WhenGone(sub, m_windowWatch.get(), [this] { menuOwnerGone(); });
        }
    }
    // The actions stay the window's: the bar only lists them.
    QMenuBar* bar = menuBar();
    const QList<QAction*> wanted = own ? own->actions() : m_frameMenus;
    if (bar->actions() == wanted)
        return;
    for (QAction* a : bar->actions())
        bar->removeAction(a);
    bar->addActions(wanted);
}

void ORV_32::menuOwnerGone()
{
    // The window's menus went with it; show what is current now.
    QMdiSubWindow* current = m_mdi->currentSubWindow();
    showMenusOf(current && !current->isHidden() ? current : nullptr);
}

bool ORV_32::eventFilter(QObject* watched, QEvent* event)
{
    // Menus the active window adds or removes show at once.
    if (watched == m_documentBar && (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved))
        QMetaObject::invokeMethod(
            this, [this] { showMenusOf(m_menuOwner); }, Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, event);
}

void ORV_32::updateWindowMenu()
{
    const int open = Zyl::OpenWindowCount(m_mdi);
    m_stepWindow->setEnabled(open > 1);
    for (QAction* a : m_arrangeActions)
        a->setEnabled(open > 0);
}

void ORV_32::setAudioStatus(const QString& text)
{
    m_audioStatus->setText(text);
}

QString ORV_32::audioStatus() const
{
    return m_audioStatus->text();
}

// --- menus ------------------------------------------------------------------

QAction* ORV_32::addItem(QMenu* menu, const QString& caption, bool enabled, void (ORV_32::*handler)())
{
    QAction* a = menu->addAction(caption);
    a->setEnabled(enabled);
    if (handler)
        connect(a, &QAction::triggered, this, handler);
    return a;
}

void ORV_32::createMenus()
{
    QMenuBar* bar = menuBar();
    Zyl::FrameCommands::OwnCommands own;
    own.newOverlay = [this] { OverlayGraph::NewOverlay(m_mdi); };
    own.openOverlay = [this] { OverlayGraph::OpenOverlay(m_mdi); };
    own.helpContext = [] { return 10; };
    m_commands = std::make_unique<Zyl::FrameCommands>(this, Zyl::FrameCommands::Owner::Frame, std::move(own));

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    // Ctrl+O as in the measurement window's File menu; only the menus in
    // the bar are live, so the two never compete.
    addItem(file, QStringLiteral("&Open"), true, &ORV_32::Open_Click)->setShortcut(QKeySequence::Open);
    m_commands->addNewMeasurement(file);
    addItem(file, QStringLiteral("&Close"), false);
    file->addSeparator();
    addItem(file, QStringLiteral("&Save"), false);
    addItem(file, QStringLiteral("S&ave As"), false);
    file->addSeparator();
    addItem(file, QStringLiteral("P&roperties"), false);
    file->addSeparator();
    addItem(file, QStringLiteral("&Print"), false);
    file->addSeparator();
    addItem(file, QStringLiteral("&Export"), false);
    file->addSeparator();
    addItem(file, QStringLiteral("&Exit"), true, &ORV_32::ExitTitle_Click);
    file->addSeparator();

    QMenu* overlay = bar->addMenu(QStringLiteral("O&verlay"));
    m_commands->addOverlayCommands(overlay);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    addItem(edit, QStringLiteral("&Copy"), false);

    bar->addMenu(QStringLiteral("&View"));

    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    m_commands->addBufferSetting(tools);

    QMenu* graphics = bar->addMenu(QStringLiteral("&Graphics"));
    addItem(graphics, QStringLiteral("&Co-Ordinates"), false);
    addItem(graphics, QStringLiteral("Colo&urs"), false);

    // Enabled by the windows open; the captions name the layout as the
    // measurement window's do ("Tile Horizontal" puts them side by side).
    m_windowMenu = bar->addMenu(QStringLiteral("&Window"));
    m_stepWindow = addItem(m_windowMenu, QStringLiteral("&Step Window"), false, &ORV_32::StepWindow_Click);
    m_arrangeActions = {addItem(m_windowMenu, QStringLiteral("&Tile Horizontal"), false),
                        addItem(m_windowMenu, QStringLiteral("T&ile Vertical"), false),
                        addItem(m_windowMenu, QStringLiteral("&Cascade"), false)};
    connect(m_arrangeActions[0], &QAction::triggered, this, [this] { Arrange(2); });
    connect(m_arrangeActions[1], &QAction::triggered, this, [this] { Arrange(1); });
    connect(m_arrangeActions[2], &QAction::triggered, this, [this] { Arrange(0); });
    connect(m_windowMenu, &QMenu::aboutToShow, this, [this] {
        updateWindowMenu();
        Zyl::AddWindowList(m_windowMenu, m_mdi);
    });

    m_commands->addHelpMenu(bar);

    m_frameMenus = bar->actions();
}

void ORV_32::createStatusBar()
{
    m_audioStatus = new QLabel(this);
    m_audioStatus->setObjectName(QStringLiteral("AudioStatus"));
    statusBar()->addPermanentWidget(m_audioStatus);
    statusBar()->showMessage(QStringLiteral("Ready"));
}

// --- menu commands ------------------------------------------------------------

void ORV_32::Open_Click()
{
    const QString path =
        Zyl::AskOpenFileName(this, QStringLiteral("Open *.zyl File"), QString(), Zyl::MeasurementFileFilter);
    if (path.isEmpty())
        return;
    // The window reports a file it refuses itself; the command says
    // nothing more.
    MainGraph::OpenMeasurementFile(m_mdi, path);
}

void ORV_32::FFR_Click()
{
    m_commands->newTransferFunction();
}

void ORV_32::Distortion_Click()
{
    m_commands->distortion();
}

void ORV_32::ToneGen_Click()
{
    m_commands->toneGenerator();
}

void ORV_32::AverageMenu_Click()
{
    m_commands->average();
}

void ORV_32::DevDesigner_Click()
{
    m_commands->deviceDesigner();
}

void ORV_32::ExitTitle_Click()
{
    close();
}

void ORV_32::NewOverlay_Click()
{
    m_commands->newOverlay();
}

void ORV_32::OpenOverlay_Click()
{
    m_commands->openOverlay();
}

void ORV_32::Buffer_Click()
{
    m_commands->bufferSetting();
}

void ORV_32::HelpTop_Click()
{
    m_commands->helpTopics();
}

// --- shutdown -----------------------------------------------------------------

void ORV_32::MDIForm_QueryUnload()
{
    // A colour table that cannot be stored is not worth the user's unsaved
    // measurements: say so and go on with the shutdown.
    QString error;
    if (!Module1::SaveColourTable(&error))
        Zyl::ShowWarning(QStringLiteral("The colours could not be saved to ") + Module1::ColourFilePath() +
                         QStringLiteral(": ") + error);
}

bool ORV_32::CloseDocumentWindows()
{
    if (!MainGraph::CloseAllForShutdown())
        return false;
    return OverlayGraph::CloseAllForShutdown();
}

void ORV_32::MDIForm_Unload()
{
    m_unloaded = true;
    ContextIDs::CloseHelp();
    for (const QString& name : Zyl::ShutdownToolWindows())
        Zyl::ToolWindows().unload(name);
    Zyl::ToolWindows().releaseAll();
    Zyl::ToolWindows().setParentWidget(nullptr);
}

void ORV_32::closeEvent(QCloseEvent* event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    MDIForm_QueryUnload();
    if (!CloseDocumentWindows()) {
        event->ignore();
        return;
    }
    savePlace();
    MDIForm_Unload();
    event->accept();
}
