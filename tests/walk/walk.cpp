// A seeded walk through the program as a user drives it: the frame is
// started as the program's start-up starts it, and each step is an input
// event sent inside the process (QTest's mouse and key events, a menu
// entry clicked through its menus, a window's close or resize: what the
// window system would deliver, not input through the window system) to a
// menu entry, a button, a typed text, a list or slider choice, a click or
// key on a plot, Escape, a close, a resize, a popup's entry (named by its
// text), or a whole measurement on the virtual room, sent only where a
// user's click could land: a visible, enabled widget of the open popup,
// else of the modal dialog, else of any shown window. Messages are
// answered at random and file dialogs inside a scratch folder, the name
// typed into the dialog's name box as a user types it; a frame shrunk to
// a strip is dragged back to a usable size. Every step is printed (and written
// to --log) before it runs, so a failing walk replays as a list
// (--replay); a watchdog thread ends a hung walk with its steps printed.
//
// After every step the walk judges the program's state: a step that has
// not returned while no modal window or popup is open, more than one
// modal tool window, a window off the screen, a window of the program's
// (a tool window, the help window) shown over the frame's menu or tool
// bars (judged as it shows, modal or not), a tool window over the title
// bar or buttons of the document window it serves where the placement
// rule, weighing them as a title bar, has a place that covers less, a
// file written without an extension, a file dialog that chose another
// file than the one named, a file of another kind opened as a
// measurement or an overlay without a refusal, a document window without
// its document (or a tool window serving no document), and a Window menu
// that does not list the open documents are faults, and end the walk as
// a crash does, its steps printed.
//
//   walk [--seed N] [--seeds A-B] [--steps K] [--seconds S] [--log FILE]
//        [--replay FILE] [--systematic pairs|commands] [--part I/N]
//        [--keep-frame] [--walk-seconds S] [--screen WxH] [--all]
//        [--check-replay] [--watchdog S]
//
// Each walk runs in a process of its own (a range of seeds starts one per
// seed), so that a walk starts from the program's own start state and its
// replay from the same. --seconds walks seed after seed from --seed until
// the time is spent; --log holds the walk under way (a failing one's steps
// stay there); --keep-frame never closes the frame before the last step;
// --walk-seconds ends each walk when its time is spent, if its steps are
// not spent before;
// --screen sets the offscreen screen (1400x1000 by default); --all walks
// every seed of a range, failing or not, each logged to --log.SEED;
// --check-replay walks each seed and replays its log, and fails unless the
// replay's log is the walk's line by line (the same steps, none
// unreachable, no entry missing) and it ends as the walk did;
// --systematic pairs opens every pair of tool windows in both orders and
// closes them in both orders (--part I/N: every N-th order from the I-th);
// --systematic commands runs every frame command with no window, with one
// measurement window and with one overlay window (or only one of them:
// commands-none, commands-measurement, commands-overlay), then opens every
// file of the scratch folder, those the commands wrote among them, as a
// measurement and as an overlay, and copies and prints what opens.
//
// Steps name what the walk made, never a run's own folder: the scratch
// folder is written "<scratch>" (a Window-menu entry "&3 <scratch>/files/
// NewTest_ 3.LF.zyl"), the virtual room's noise follows the seed, and the
// program's own timers run on a clock the walk moves (50 ms a step, a
// wait's time), so a replay reaches the state the walk reached however
// fast the machine runs it.
//
// A step list (tests/walk/steps/) is such a log, written or edited by
// hand; its `expect <window> modal|shown|gone` and `expect <name> file`
// steps check what a fix promises, and a replay stops at the first that
// does not hold.

#include "acquisition/AudioModule.h"
#include "acquisition/CdCalibration.h"
#include "analysis/WorkArrays.h"
#include "app/ORV_32.h"
#include "document/CalibrationFile.h"
#include "document/Module1State.h"
#include "document/ui/MainGraph.h"
#include "overlay/ui/OverlayGraph.h"
#include "platform/clock/Clock.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/dovrin/Workspace.h"
#include "platform/files/QtSettingsFolder.h"
#include "platform/velk/VirtualRoom.h"
#include "ui/GraphCanvas.h"
#include "ui/QtMessages.h"
#include "ui/ToolWindow.h"
#include "ui/VolumeControl.h"
#include "ui/WindowPlacement.h"
#include "ui/Windows.h"

#include "overlay/OverlayFixtures.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// --- the step log and the watchdog ------------------------------------------------

std::mutex g_logMutex;
std::vector<std::string> g_steps; // of the walk under way
std::ofstream g_logFile;
std::atomic<std::int64_t> g_lastTick{0};
std::atomic<int> g_watchdogSeconds{120};
std::atomic<bool> g_watchdogQuit{false};

std::int64_t NowMs()
{
    // The monotonic clock, for the watchdog and the waits of a step list.
    return QDeadlineTimer::current().deadline();
}

void LogLine(const std::string& line)
{
    const std::lock_guard<std::mutex> lock(g_logMutex);
    g_steps.push_back(line);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    if (g_logFile.is_open()) {
        g_logFile << line << '\n';
        g_logFile.flush();
    }
}

[[noreturn]] void PrintStepsAndAbort(const std::string& why)
{
    {
        const std::lock_guard<std::mutex> lock(g_logMutex);
        std::fprintf(stderr, "walk: %s\nwalk: the steps of this walk (replay them with --replay):\n", why.c_str());
        for (const std::string& s : g_steps)
            std::fprintf(stderr, "%s\n", s.c_str());
        std::fflush(stderr);
    }
    std::abort();
}

// A step that does not return, or an event loop that stops ticking, is a
// hang: the walk's timer ticks in every loop, a modal one included.
void Watchdog()
{
    while (!g_watchdogQuit.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::int64_t last = g_lastTick.load();
        if (last != 0 && NowMs() - last > g_watchdogSeconds.load() * 1000LL)
            PrintStepsAndAbort("watchdog: no step for " + std::to_string(g_watchdogSeconds.load()) + " s (a hang)");
    }
}

// Qt's own warnings go to the log; the ones that mark a fault end the walk.
QtMessageHandler g_previousHandler = nullptr;
void QtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_previousHandler)
        g_previousHandler(type, context, text);
    // A nested modal run, a recursive repaint, a timer or object used
    // across threads: faults of the program, whatever it does next.
    static const char* const faults[] = {"Recursive call detected", "Recursive repaint", "another thread",
                                         "different thread"};
    bool fault = type == QtFatalMsg;
    for (const char* f : faults)
        fault = fault || text.contains(QLatin1String(f));
    if (fault)
        PrintStepsAndAbort("Qt reported: " + text.toStdString());
}

// --- steps ------------------------------------------------------------------------

// The walk's scratch folder, which a step names "<scratch>": a log then
// replays in another run's folder.
QString g_scratch;
const QString kScratchName = QStringLiteral("<scratch>");

QString Pinned(const QString& s)
{
    return g_scratch.isEmpty() ? s : QString(s).replace(g_scratch, kScratchName);
}
QString Unpinned(const QString& s)
{
    return g_scratch.isEmpty() ? s : QString(s).replace(kScratchName, g_scratch);
}

// One piece of input: a verb, the path of its target and its arguments.
// The text form is one line, each field percent-encoded:
//   #<n> <verb> <path> <argument>...
struct Step {
    QString verb;
    QString path;
    QStringList args;
    QString note; // what the target shows, for the reader of a log

    QString text(int n) const
    {
        QStringList fields{QStringLiteral("#%1").arg(n), verb, encode(Pinned(path))};
        for (const QString& a : args)
            fields << encode(Pinned(a));
        QString line = fields.join(QLatin1Char(' '));
        if (!note.isEmpty())
            line += QStringLiteral("  ; ") + Pinned(note).replace(QLatin1Char('\n'), QLatin1Char(' ')).left(60);
        return line;
    }
    // The step in this run: its "<scratch>" is this run's folder.
    Step here() const
    {
        Step s = *this;
        s.path = Unpinned(path);
        for (QString& a : s.args)
            a = Unpinned(a);
        return s;
    }
    static std::optional<Step> parse(const QString& line)
    {
        QString body = line;
        const int comment = body.indexOf(QLatin1String("  ; "));
        QString note;
        if (comment >= 0) {
            note = body.mid(comment + 4);
            body.truncate(comment);
        }
        // What the walk said of the step stays; a skip is said anew.
        note.remove(QRegularExpression(QStringLiteral("(  ; )?not reachable, skipped$")));
        const QStringList fields = body.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 3 || !fields[0].startsWith(QLatin1Char('#')))
            return std::nullopt;
        Step s;
        s.note = note;
        s.verb = fields[1];
        s.path = decode(fields[2]);
        for (int i = 3; i < fields.size(); ++i)
            s.args << decode(fields[i]);
        return s;
    }
    static QString encode(const QString& s)
    {
        return s.isEmpty() ? QStringLiteral("%") : QString::fromLatin1(QUrl::toPercentEncoding(s, "/|#:._-"));
    }
    static QString decode(const QString& s)
    {
        return s == QLatin1String("%") ? QString() : QUrl::fromPercentEncoding(s.toLatin1());
    }
};

// --- widget paths -----------------------------------------------------------------

bool IsWalkWindow(const QWidget* w)
{
    if (!w->isWindow() || !w->isVisible())
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::ToolTip && type != Qt::Desktop && type != Qt::SplashScreen;
}

QString KeyOf(const QObject* o)
{
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

// The order windows were first shown in, kept on each window: two of one
// kind and title (a notice shown again while the first is open) are told
// apart by it, not by where Qt happens to list them.
const char* const kShownOrder = "walkShownOrder";

class ShowOrder final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
            !watched->property(kShownOrder).isValid())
            watched->setProperty(kShownOrder, ++m_shown);
        return QObject::eventFilter(watched, event);
    }

private:
    qulonglong m_shown = 0;
};

// The shown windows, in a stable order.
QList<QWidget*> ShownWindows()
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (IsWalkWindow(w))
            out << w;
    std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) {
        const QString ka = KeyOf(a), kb = KeyOf(b);
        if (ka != kb)
            return ka < kb;
        const QString ta = a->windowTitle(), tb = b->windowTitle();
        if (ta != tb)
            return ta < tb;
        return a->property(kShownOrder).toULongLong() < b->property(kShownOrder).toULongLong();
    });
    return out;
}

QString SegmentOf(const QObject* o)
{
    const QObject* parent = o->parent();
    const QString name = o->objectName();
    int same = 0, index = 0;
    const QObjectList siblings = parent ? parent->children() : QObjectList();
    for (const QObject* s : siblings) {
        if (!s->isWidgetType())
            continue;
        if (name.isEmpty() ? (s->objectName().isEmpty() && s->metaObject() == o->metaObject())
                           : s->objectName() == name) {
            if (s == o)
                index = same;
            ++same;
        }
    }
    const QString base = name.isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : name;
    return same > 1 ? base + QStringLiteral(":") + QString::number(index) : base;
}

QString PathOf(const QWidget* w)
{
    QStringList segments;
    const QWidget* c = w;
    while (c && !c->isWindow()) {
        segments.prepend(SegmentOf(c));
        c = c->parentWidget();
    }
    if (!c)
        return QString();
    QString top = KeyOf(c);
    int index = 0, same = 0;
    for (QWidget* t : ShownWindows()) {
        if (KeyOf(t) != top)
            continue;
        if (t == c)
            index = same;
        ++same;
    }
    if (same > 1)
        top += QStringLiteral(":") + QString::number(index);
    segments.prepend(top);
    return segments.join(QLatin1Char('/'));
}

QWidget* FindPath(const QString& path)
{
    const QStringList segments = path.split(QLatin1Char('/'));
    if (segments.isEmpty())
        return nullptr;
    QWidget* found = nullptr;
    for (QWidget* t : ShownWindows())
        if (PathOf(t) == segments[0])
            found = t;
    for (int i = 1; found && i < segments.size(); ++i) {
        QWidget* next = nullptr;
        for (QObject* child : found->children())
            if (child->isWidgetType() && SegmentOf(child) == segments[i])
                next = static_cast<QWidget*>(child);
        found = next;
    }
    return found;
}

// Where a user's input can land now: the open popup, else the modal
// dialog, else every shown window.
QList<QWidget*> InputWindows()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return {popup};
    if (QWidget* modal = QApplication::activeModalWidget())
        return {modal};
    return ShownWindows();
}

// Where a click presses a button: a check box or radio button takes clicks
// only on its box and text, which a wide one's middle may miss.
QPoint PressPoint(const QWidget* w)
{
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return {std::min(8, w->width() / 2), w->height() / 2};
    return w->rect().center();
}

bool Reachable(const QWidget* w)
{
    if (!w || !w->isVisible() || !w->isEnabled())
        return false;
    return InputWindows().contains(w->window());
}

// The widgets of the input windows, in their tree's order, that a user
// sees and can use; menu bars are walked by their entries instead.
void CollectWidgets(QWidget* w, QList<QWidget*>& out)
{
    for (QObject* child : w->children()) {
        if (!child->isWidgetType())
            continue;
        auto* c = static_cast<QWidget*>(child);
        if (c->isWindow() || !c->isVisible() || !c->isEnabled() || qobject_cast<QMenuBar*>(c))
            continue;
        out << c;
        CollectWidgets(c, out);
    }
}

// Menu entries a user can reach: path of texts from the bar down.
void CollectEntries(QMenu* menu, const QStringList& above, QList<QPair<QStringList, QAction*>>& out)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible() || !a->isEnabled())
            continue;
        const QStringList here = above + QStringList{a->text()};
        if (a->menu())
            CollectEntries(a->menu(), here, out);
        else
            out.append({here, a});
    }
}

QList<QPair<QStringList, QAction*>> MenuEntries(QMenuBar* bar)
{
    QList<QPair<QStringList, QAction*>> out;
    for (QAction* a : bar->actions()) {
        if (!a->isVisible() || !a->isEnabled() || !a->menu())
            continue;
        CollectEntries(a->menu(), {a->text()}, out);
    }
    return out;
}

QList<QMenuBar*> ReachableBars()
{
    QList<QMenuBar*> bars;
    for (QWidget* w : InputWindows())
        for (QMenuBar* b : w->findChildren<QMenuBar*>())
            if (b->isVisible() && b->isEnabled() && b->window() == w)
                bars << b;
    return bars;
}

// A popup's entry, named by its text (and which of the entries of that
// text): where an entry lies depends on what the popup holds, a "More
// Buttons" menu holding what its row cuts off, so a position would choose
// another entry in a replay whose row is cut elsewhere.
Step ChooseStep(QMenu* menu, QAction* entry)
{
    int same = 0;
    for (QAction* a : menu->actions()) {
        if (a == entry)
            break;
        if (!a->isSeparator() && a->isVisible() && a->text() == entry->text())
            ++same;
    }
    QStringList args{entry->text()};
    if (same > 0)
        args << QString::number(same);
    return {QStringLiteral("choose"), PathOf(menu), args, {}};
}

// --- the walker -------------------------------------------------------------------

const QStringList& Texts()
{
    static const QStringList texts = {QString(),
                                      QStringLiteral("NaN"),
                                      QStringLiteral("nan"),
                                      QStringLiteral("inf"),
                                      QStringLiteral("-inf"),
                                      QStringLiteral("1e400"),
                                      QStringLiteral("-1e400"),
                                      QStringLiteral("1e-400"),
                                      QStringLiteral("1,5"),
                                      QStringLiteral("1.5"),
                                      QStringLiteral("0"),
                                      QStringLiteral("-1"),
                                      QStringLiteral("-0"),
                                      QString(400, QLatin1Char('9')),
                                      QStringLiteral("abc"),
                                      QStringLiteral(" 12 "),
                                      QStringLiteral("0x10"),
                                      QStringLiteral("2147483648"),
                                      QStringLiteral("100000"),
                                      QStringLiteral("20"),
                                      QStringLiteral("343"),
                                      QStringLiteral("1000")};
    return texts;
}

// The program's time a step takes, and what a wait for a measurement's end
// moves it on by at each look.
constexpr int kStepMs = 50;
constexpr int kIdleLookMs = 10;

const int kKeys[] = {Qt::Key_Left,      Qt::Key_Right,  Qt::Key_Up,   Qt::Key_Down,  Qt::Key_PageUp, Qt::Key_PageDown,
                     Qt::Key_Home,      Qt::Key_End,    Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Space,  Qt::Key_Return,
                     Qt::Key_Delete,    Qt::Key_Tab,    Qt::Key_A,    Qt::Key_C,     Qt::Key_Z,      Qt::Key_0,
                     Qt::Key_Backspace, Qt::Key_Escape, Qt::Key_F1};

class Walker : public QObject {
public:
    enum class Mode { Random, Replay, Pairs, Commands };

    Walker(Mode mode, std::uint64_t seed, int steps, QString scratch, bool keepFrame = false)
        : m_mode(mode), m_rng(seed), m_budget(steps), m_files(std::move(scratch)), m_keepFrame(keepFrame)
    {
        m_tick.setSingleShot(true);
        m_tick.setInterval(0);
        connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
    }

    void setScript(std::deque<Step> steps) { m_script = std::move(steps); }
    // A random walk's own time: it ends when the time is spent.
    void setTime(double seconds)
    {
        if (seconds > 0.0)
            m_walkEnd.setRemainingTime(static_cast<qint64>(seconds * 1000.0));
    }
    void setPlan(std::function<bool(Walker&)> plan) { m_plan = std::move(plan); }
    // The answer this walk gives the mixer's question.
    void setMixerAnswer(bool yes) { m_mixerYes = yes; }

    // Runs until the walk ends and the frame is gone.
    void run(QPointer<ORV_32>& frame)
    {
        m_frame = &frame;
        for (const QString& f : QDir(m_files).entryList(QDir::Files)) {
            m_filledFiles.insert(f);
            const bool noise = f.startsWith(QLatin1String("damaged")) || f.startsWith(QLatin1String("empty"));
            const QString path = QDir(m_files).absoluteFilePath(f);
            m_kinds.insert(path, {noise ? QStringLiteral("noise") : QFileInfo(f).suffix().toLower(), Digest(path)});
        }
        for (const QString& dir : {m_files, QDir::currentPath()})
            for (const QFileInfo& file : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
                m_knownFiles.insert(file.absoluteFilePath());
        QEventLoop loop;
        m_loop = &loop;
        qApp->installEventFilter(this);
        m_tick.start();
        loop.exec();
        qApp->removeEventFilter(this);
        m_loop = nullptr;
    }

    // A window's showing is judged as it shows, not when the step that
    // showed it ends: a modal window's step ends only once it is gone.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            m_showPending = true;
            m_showLook = m_looks;
        }
        return QObject::eventFilter(watched, event);
    }

    // --- for the plans ---
    void queue(Step s) { m_script.push_back(std::move(s)); }
    bool idle() const { return m_script.empty() && !m_waitUntil; }
    // Steps that could not be taken: their target not reachable, or
    // their entry, command or menu bar not there.
    int skipped() const { return m_skipped; }
    std::mt19937_64& rng() { return m_rng; }
    int pick(int n) { return n <= 1 ? 0 : static_cast<int>(m_rng() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    ORV_32* frame() const { return m_frame ? m_frame->data() : nullptr; }

    // A modal message or file dialog answered at random, or a popup
    // dismissed; false when none is open.
    bool answerOpenDialog(bool dismissOnly)
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            // A menu's entry chosen, as often as the menu dismissed.
            if (auto* menu = qobject_cast<QMenu*>(popup); menu && !dismissOnly && chance(50)) {
                QList<QAction*> entries;
                for (QAction* a : menu->actions())
                    if (!a->isSeparator() && a->isVisible() && a->isEnabled() && menu->actionGeometry(a).isValid())
                        entries << a;
                if (!entries.isEmpty()) {
                    queue(ChooseStep(menu, entries[pick(int(entries.size()))]));
                    return true;
                }
            }
            queue({QStringLiteral("key"), PathOf(popup), {QString::number(Qt::Key_Escape)}, {}});
            return true;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return false;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QList<QAbstractButton*> buttons = box->buttons();
            if (buttons.isEmpty())
                return false;
            QAbstractButton* b = buttons[pick(static_cast<int>(buttons.size()))];
            // The mixer's question keeps its first Yes or No for the rest
            // of the program's run, as it does for a user: each walk answers
            // it one way, Yes in half the runs and No in the other half (by
            // the seed), and Cancel, which asks again, as often as before.
            if (box->text() == QLatin1String("Test the new ZYL Beta Mixer ?") && !dismissOnly &&
                box->standardButton(b) != QMessageBox::Cancel)
                if (QAbstractButton* run = box->button(m_mixerYes ? QMessageBox::Yes : QMessageBox::No))
                    b = run;
            if (dismissOnly) {
                // Closing: the answers that let a window go unsaved.
                for (QAbstractButton* c : buttons)
                    if (box->buttonRole(c) == QMessageBox::NoRole || box->standardButton(c) == QMessageBox::Ok)
                        b = c;
            }
            queue(clickOn(b));
            return true;
        }
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            queue({QStringLiteral("file"), PathOf(files), {dismissOnly ? QString() : chooseFile(files)}, {}});
            return true;
        }
        return false;
    }

    Step clickOn(QWidget* w, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        if (at.isNull())
            at = PressPoint(w);
        QString note;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            note = b->text().isEmpty() ? b->toolTip() : b->text();
        return {QStringLiteral("click"),
                PathOf(w),
                {QString::number(at.x()), QString::number(at.y()), QString::number(int(button))},
                note};
    }

private:
    void tick()
    {
        m_tick.start();
        g_lastTick = NowMs();
        ++m_looks;
        judgeStepUnderWay();
        judgeShowings();
        // The program's clock moves in a look of its own: a timer's handler
        // that opens a dialog has it answered by the steps of the looks
        // within, and this look then has nothing left to do.
        // The walk's ending only answers what is open and closes the frame,
        // quicker than anything the program times: a continuous series
        // whose every take asks again would otherwise never let it end.
        // Its first step, "end", stops the clock in a replay as well.
        if (m_clockDue > 0 && !m_clockStopped && !m_ending) {
            Zyl::StepClock::Advance(std::exchange(m_clockDue, 0));
            return;
        }
        if (m_waitUntil) {
            // A measurement ends on the program's clock, which moves only
            // with the walk: on by a little at each look until it is over.
            if (m_waitIdle && busy() && NowMs() < *m_waitUntil) {
                Zyl::StepClock::Advance(kIdleLookMs);
                return;
            }
            if (NowMs() < *m_waitUntil && !(m_waitIdle && !busy()))
                return;
            if (m_waitIdle && busy())
                PrintStepsAndAbort("a measurement did not end within its time (a hang)");
            m_waitUntil.reset();
            m_waitIdle = false;
        }
        if (!m_menuChoice.isEmpty()) {
            // The entry a command opened a popup for.
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                for (QAction* a : menu->actions())
                    if (a->objectName() == m_menuChoice && menu->actionGeometry(a).isValid()) {
                        m_script.push_front(ChooseStep(menu, a));
                        break;
                    }
            m_menuChoice.clear();
        }
        if (m_ending) {
            end();
            return;
        }
        if (!frame() || !frame()->isVisible()) {
            m_ending = true;
            return;
        }
        if (m_script.empty()) {
            const bool more = m_mode == Mode::Random
                                  ? (m_done < m_budget && !m_walkEnd.hasExpired() && (randomStep(), true))
                              : m_plan ? m_plan(*this)
                                       : false;
            if (!more || m_script.empty()) {
                if (!more)
                    m_ending = true;
                return;
            }
        }
        ++m_done;
        runNext();
    }

    // Logs the next queued step and carries it out, or logs it as skipped
    // when a user could not reach its target now.
    void runNext()
    {
        // A user's step takes its time: what this one starts and times goes
        // on meanwhile, before the next step looks for its target.
        m_clockDue += kStepMs;
        const Step s = m_script.front().here();
        m_script.pop_front();
        const int n = ++m_number;
        // These find their target themselves, among what can be reached.
        const bool findsItsTarget = s.verb == QLatin1String("wait") || s.verb == QLatin1String("waitidle") ||
                                    s.verb == QLatin1String("end") || s.verb == QLatin1String("expect") ||
                                    s.verb == QLatin1String("command") || s.verb == QLatin1String("menu");
        if (!findsItsTarget && !Reachable(FindPath(s.path))) {
            LogLine((s.text(n) + QStringLiteral("  ; not reachable, skipped")).toStdString());
            ++m_skipped;
            return;
        }
        LogLine(s.text(n).toStdString());
        m_stepResized = s.verb == QLatin1String("resize");
        ++m_depth;
        perform(s);
        --m_depth;
        judge(n);
    }

    // --- the state after a step ---

    [[noreturn]] static void fault(int step, const QString& what)
    {
        PrintStepsAndAbort(QStringLiteral("state fault after step #%1: %2").arg(step).arg(what).toStdString());
    }

    // A step still under way (its handler in a loop of its own) with no
    // modal window or popup open has left every window taking input while
    // its handler waits: a modal run that shows no modal window.
    void judgeStepUnderWay()
    {
        if (m_depth == 0 || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
            m_stuckTicks = 0;
            return;
        }
        if (++m_stuckTicks >= 3)
            fault(m_number, QStringLiteral("a step is still under way with no modal window or popup open"));
    }

    // The windows shown since the last judgement, judged once the
    // placement's looks at their showing have run (they run in the turns
    // of the event loop after it, before this look's next turn).
    void judgeShowings()
    {
        if (!m_showPending || m_looks < m_showLook + 2)
            return;
        m_showPending = false;
        ORV_32* f = frame();
        if (!f || !f->isVisible() || m_ending)
            return;
        judgeModalRuns(m_number);
        judgeScreen(m_number, f);
    }

    // The state a step left, judged before the next step.
    void judge(int step)
    {
        ORV_32* f = frame();
        if (!f || !f->isVisible() || m_ending)
            return;
        judgeModalRuns(step);
        judgeScreen(step, f);
        judgeFiles(step);
        judgeDocuments(step, f);
    }

    static bool isQuestion(const QWidget* w)
    {
        return qobject_cast<const QMessageBox*>(w) || qobject_cast<const QFileDialog*>(w) ||
               qobject_cast<const QColorDialog*>(w) || w->inherits("QPrintDialog") ||
               w->inherits("QAbstractPrintDialog") || w->inherits("QPageSetupDialog") || w->inherits("QInputDialog") ||
               w->inherits("QProgressDialog");
    }

    // One modal tool window at a time: a second one's run nests inside
    // the first, which its user cannot end before the second.
    static void judgeModalRuns(int step)
    {
        QStringList modal;
        for (QWidget* w : ShownWindows())
            if (w->isModal() && !isQuestion(w) && w->windowType() != Qt::Popup)
                modal << KeyOf(w);
        if (modal.size() > 1)
            fault(step, QStringLiteral("%1 modal windows at once: %2").arg(modal.size()).arg(modal.join(", ")));
    }

    static QString rectText(const QRect& r)
    {
        return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    }

    // Every shown window whole on its screen; every window of the
    // program's that showed or moved since the last step clear of the
    // frame's menu and tool bars.
    void judgeScreen(int step, ORV_32* f)
    {
        QList<QRect> bars;
        if (QMenuBar* bar = f->menuBar(); bar && bar->isVisible())
            bars << QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        for (QToolBar* t : f->findChildren<QToolBar*>())
            if (t->isVisible() && t->window() == f)
                bars << QRect(t->mapToGlobal(QPoint(0, 0)), t->size());
        QMap<QWidget*, QRect> now;
        const bool frameStill = m_framePlace == f->frameGeometry();
        for (QWidget* w : ShownWindows()) {
            if (w->windowType() == Qt::Popup)
                continue;
            // The window and its title bar; the manager's thin border may
            // reach past the edge (Qt's own dialogs keep only one side's
            // border on the screen).
            const QRect g = w->frameGeometry();
            const QRect reach = w->geometry().adjusted(0, g.top() - w->geometry().top(), 0, 0);
            const QScreen* screen = w->screen();
            if (screen && !screen->geometry().contains(reach))
                fault(step, QStringLiteral("%1 is off the screen: %2 on a screen of %3")
                                .arg(KeyOf(w), rectText(g), rectText(screen->geometry())));
            // Every window of the program's but the frame: the tool
            // windows, the help window and any other that stays; Qt's
            // questions are placed by Qt over their parent, and go with
            // their answer.
            if (w == f || isQuestion(w))
                continue;
            now.insert(w, g);
            const auto before = m_toolPlaces.constFind(w);
            const bool showing = before == m_toolPlaces.constEnd();
            if (!showing && before->topLeft() == g.topLeft())
                continue;
            for (const QRect& b : bars)
                if (g.intersects(b))
                    fault(
                        step,
                        QStringLiteral("%1 (%2) covers the frame's bar at %3").arg(KeyOf(w), rectText(g), rectText(b)));
            // Placed by the rule: as it showed, or moved as a document
            // window showed. A move that only keeps a resized window or
            // one of a moved frame on the screen weighs nothing else.
            if (w->parentWidget() == f && (showing || (before->size() == g.size() && frameStill)))
                judgeServedWindowClear(step, f, w, g);
        }
        m_toolPlaces = now;
        m_framePlace = f->frameGeometry();
    }

    // A tool window clear of the title bar and the buttons of the document
    // window it serves (the one in front), wherever the screen has room:
    // over them only where the placement rule, run from where the window
    // is, finds no place that covers less (their pixels counted as a title
    // bar's where the rule weighs them less). A rule that ran as the
    // document window showed, before that took its final form, or before
    // another window moved, fails here as a user would meet it.
    void judgeServedWindowClear(int step, ORV_32* f, QWidget* w, const QRect& g)
    {
        auto* area = qobject_cast<QMdiArea*>(f->centralWidget());
        QMdiSubWindow* served = area ? area->currentSubWindow() : nullptr;
        if (!served || !served->isVisible() || served->isMinimized() || !served->widget())
            return;
        const QRect whole(served->mapToGlobal(QPoint(0, 0)), served->size());
        const QWidget* inner = served->widget();
        // Its title bar, and its buttons (not those of a dialog it owns).
        QList<QRect> own{
            QRect(whole.topLeft(), QSize(whole.width(), std::max(inner->mapTo(served, QPoint(0, 0)).y(), 16)))};
        for (const QAbstractButton* b : inner->findChildren<QAbstractButton*>())
            if (const QRect r = QRect(b->mapToGlobal(QPoint(0, 0)), b->size()) & whole;
                b->isVisibleTo(inner) && b->window() == served->window() && !r.isEmpty())
                own << r;
        if (std::none_of(own.begin(), own.end(), [&g](const QRect& r) { return g.intersects(r); }))
            return;
        QList<Zyl::InView> keep = Zyl::KeptInView(w, f, served);
        qint64 titleBar = 1;
        for (const Zyl::InView& k : keep)
            titleBar = std::max(titleBar, k.weight);
        // Each part the rule does not weigh as a title bar counts as one
        // on top of what it does weigh.
        for (const QRect& r : own)
            if (std::none_of(keep.begin(), keep.end(),
                             [&](const Zyl::InView& k) { return k.weight >= titleBar && k.rect.contains(r); }))
                keep.append({r, titleBar});
        const QRect room = Zyl::ToolWindowArea(f);
        const QRect screen = f->screen() ? f->screen()->availableGeometry() : room;
        const QRect belowBars(QPoint(screen.left(), std::max(screen.top(), room.top())), screen.bottomRight());
        const QRect better = Zyl::RulePlace(g.size(), g.topLeft(), keep, room, belowBars);
        if (Zyl::CoverCost(better, keep) >= Zyl::CoverCost(g, keep))
            return;
        // A window placed as a measurement ended, before the step's own
        // resize of another window, was placed against that one as it was.
        if (m_stepResized)
            return;
        fault(step, QStringLiteral("%1 (%2) covers the title bar or buttons of %3 where %4 covers less")
                        .arg(KeyOf(w), rectText(g), Pinned(served->windowTitle()), rectText(better)));
    }

    // Every file the program wrote in the walk's folders has an extension;
    // a file a save dialog was answered with is of that dialog's kind once
    // it changed.
    void judgeFiles(int step)
    {
        for (auto it = m_pendingWrites.begin(); it != m_pendingWrites.end();) {
            if (Digest(it.key()) == it->before) {
                ++it;
                continue;
            }
            m_kinds.insert(it.key(), {it->kind.toLower(), Digest(it.key())});
            it = m_pendingWrites.erase(it);
        }
        // Back in the walk's own loop every save's handler has returned: a
        // file still unchanged was not written (a replace declined), and a
        // later save of another window there is not this dialog's kind.
        if (QThread::currentThread()->loopLevel() <= 1)
            m_pendingWrites.clear();
        for (const QString& dir : {m_files, QDir::currentPath()}) {
            const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
            for (const QFileInfo& file : files) {
                if (m_knownFiles.contains(file.absoluteFilePath()))
                    continue;
                m_knownFiles.insert(file.absoluteFilePath());
                if (file.suffix().isEmpty())
                    fault(step, QStringLiteral("a file without an extension was written: %1")
                                    .arg(Pinned(file.absoluteFilePath())));
            }
        }
    }

    // The tool windows that work on a document window's document.
    static bool servesDocument(const QString& name)
    {
        static const QSet<QString> serving = {QStringLiteral("PropertiesForm"),
                                              QStringLiteral("ColorForm"),
                                              QStringLiteral("CoOrdinates"),
                                              QStringLiteral("MicSpeaker"),
                                              QStringLiteral("ImpulseControl"),
                                              QStringLiteral("LinearFrequencyControl"),
                                              QStringLiteral("LowFrequencyControl"),
                                              QStringLiteral("RT60Control"),
                                              QStringLiteral("LogFreqControl"),
                                              QStringLiteral("PhaseControl"),
                                              QStringLiteral("TDLFForm"),
                                              QStringLiteral("TDCSDForm"),
                                              QStringLiteral("CSDWindow"),
                                              QStringLiteral("ETC"),
                                              QStringLiteral("DataExport"),
                                              QStringLiteral("OverlayUpdate"),
                                              QStringLiteral("Overlayparms"),
                                              QStringLiteral("SeqForm")};
        return serving.contains(name);
    }

    // The document windows: each shown sub-window holds an open document,
    // a tool window that serves a document has one, and the Window menu
    // (while it is open) lists exactly the open documents.
    void judgeDocuments(int step, ORV_32* f)
    {
        QSet<QObject*> documents;
        for (MainGraph* g : Module1::MeasurementWindows.windows())
            documents.insert(static_cast<QObject*>(g));
        for (OverlayGraph* g : Module1::OverlayWindows.windows())
            documents.insert(static_cast<QObject*>(g));
        QStringList shownTitles;
        for (QMdiSubWindow* sub : f->mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            if (sub->isHidden())
                continue;
            QWidget* content = sub->widget();
            if (!content || !documents.contains(content))
                fault(
                    step,
                    QStringLiteral("the window \"%1\" is shown with no open document").arg(Pinned(sub->windowTitle())));
            shownTitles << content->windowTitle();
        }
        if (documents.isEmpty())
            for (QWidget* w : ShownWindows())
                if (dynamic_cast<ToolWindow*>(w) && servesDocument(KeyOf(w)) && !w->isModal())
                    fault(step, QStringLiteral("%1 is shown with no document window open").arg(KeyOf(w)));
        for (MainGraph* g : Module1::MeasurementWindows.windows())
            if (!qobject_cast<QMdiSubWindow*>(g->parentWidget()))
                fault(step, QStringLiteral("the measurement \"%1\" has no window").arg(Pinned(g->windowTitle())));
        for (OverlayGraph* g : Module1::OverlayWindows.windows())
            if (!qobject_cast<QMdiSubWindow*>(g->parentWidget()))
                fault(step, QStringLiteral("the overlay \"%1\" has no window").arg(Pinned(g->windowTitle())));
        if (QMenu* menu = windowMenu(f); menu && menu->isVisible())
            judgeWindowMenu(step, menu, shownTitles);
        // A window being refused its file shows while the refusal is
        // answered, inside the step that opens it: judged once that ends.
        if (m_depth == 0)
            judgeOpenings(step);
    }

    // A document window opened from a file holds what that file's kind
    // holds: a raw impulse export, a printed page, a calibration or an
    // overlay opened as a measurement (or anything but an overlay file as
    // an overlay) without a refusal is read as what it is not. Judged are
    // the windows that took a file an open dialog chose in the step (a
    // window saved under a name took no file).
    void judgeOpenings(int step)
    {
        const QSet<QString> opened = std::exchange(m_openedNow, {});
        QSet<QPair<const QObject*, QString>> open;
        auto judgeOne = [&](const QWidget* window, const QString& file, const char* wanted, const char* as) {
            const QPair<const QObject*, QString> opening{window, QFileInfo(file).absoluteFilePath()};
            if (m_judgedOpenings.contains(opening)) {
                open.insert(opening);
                return;
            }
            if (window->isHidden())
                return;
            open.insert(opening);
            if (!opened.contains(opening.second))
                return;
            // A file written since without a dialog (File > Save of the
            // window that opened it) is of a kind the walk did not name.
            const auto known = m_kinds.constFind(opening.second);
            if (known == m_kinds.constEnd() || known->digest != Digest(opening.second))
                return;
            const QString kind = known->kind;
            if (!kind.isEmpty() && kind != QLatin1String(wanted))
                fault(step, QStringLiteral("%1, a file of another kind (%2), was opened as %3 without a refusal")
                                .arg(Pinned(opening.second), kind, QLatin1String(as)));
        };
        for (MainGraph* g : Module1::MeasurementWindows.windows())
            judgeOne(g, g->FileName(), "zyl", "a measurement");
        for (OverlayGraph* g : Module1::OverlayWindows.windows())
            judgeOne(g, g->FileName, "oly", "an overlay");
        m_judgedOpenings = open;
    }

    static QStringList shownDocumentTitles(ORV_32* f)
    {
        QStringList titles;
        for (QMdiSubWindow* sub : f->mdiArea()->subWindowList(QMdiArea::CreationOrder))
            if (!sub->isHidden() && sub->widget())
                titles << sub->widget()->windowTitle();
        return titles;
    }

    static void judgeWindowMenu(int step, QMenu* menu, const QStringList& shownTitles)
    {
        {
            QStringList listed;
            static const QRegularExpression entry(QStringLiteral("^&?\\d+ (.*)$"));
            for (QAction* a : menu->actions())
                if (a->isCheckable())
                    if (const auto m = entry.match(a->text()); m.hasMatch())
                        listed << m.captured(1);
            if (listed != shownTitles)
                fault(step, QStringLiteral("the Window menu lists [%1], the open documents are [%2]")
                                .arg(Pinned(listed.join(" | ")), Pinned(shownTitles.join(" | "))));
        }
    }

    static QMenu* windowMenu(ORV_32* f)
    {
        for (QAction* a : f->menuBar()->actions())
            if (a->menu() && a->text() == QLatin1String("&Window"))
                return a->menu();
        return nullptr;
    }

    static bool busy() { return Module1::RecordBusy != 0 || Module1::PlayBusy != 0; }

    // After the last step: every dialog answered so that nothing stays,
    // then the frame closed as the user closes it; the walk ends when it
    // is gone and no step is under way.
    void end()
    {
        if (!m_endStarted) {
            m_endStarted = NowMs();
            if (!m_clockStopped) {
                queue({QStringLiteral("end"), QString(), {}, {}});
                runQueued();
            }
        } else if (NowMs() - m_endStarted > 60000)
            PrintStepsAndAbort("the walk does not end: a loop still runs after the frame closed");
        if (frame() && (QApplication::activePopupWidget() || QApplication::activeModalWidget())) {
            if (m_script.empty() && !answerOpenDialog(true)) {
                QWidget* modal = QApplication::activeModalWidget();
                queue({QStringLiteral("key"), PathOf(modal), {QString::number(Qt::Key_Escape)}, {}});
                if (++m_endTries % 5 == 0)
                    queue({QStringLiteral("close"), PathOf(modal), {}, {}});
            }
            runQueued();
            return;
        }
        if (frame() && frame()->isVisible()) {
            if (++m_endTries > 200)
                PrintStepsAndAbort("the frame does not close");
            queue({QStringLiteral("close"), PathOf(frame()), {}, {}});
            runQueued();
            return;
        }
        if (m_depth == 0 && m_loop) {
            m_tick.stop();
            m_loop->quit();
        }
    }

    void runQueued()
    {
        while (!m_script.empty())
            runNext();
    }

    QString chooseFile(QFileDialog* dialog)
    {
        if (chance(25))
            return QString(); // Cancel
        QStringList suffixes;
        for (const QString& filter : dialog->nameFilters()) {
            static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
            auto it = pattern.globalMatch(filter);
            while (it.hasNext())
                suffixes << it.next().captured(1);
        }
        suffixes.removeDuplicates();
        const QStringList existing = QDir(m_files).entryList(QDir::Files, QDir::Name);
        if (!existing.isEmpty() && chance(60)) {
            // Half the time one the program wrote, of any kind: what a
            // user opens again, or opens in the wrong window.
            QStringList written;
            for (const QString& f : existing)
                if (!m_filledFiles.contains(f))
                    written << f;
            if (!written.isEmpty() && chance(50))
                return written[pick(static_cast<int>(written.size()))];
            QStringList fitting;
            for (const QString& f : existing)
                if (suffixes.isEmpty() || suffixes.contains(QFileInfo(f).suffix(), Qt::CaseInsensitive))
                    fitting << f;
            const QStringList& from = fitting.isEmpty() || chance(10) ? existing : fitting;
            return from[pick(static_cast<int>(from.size()))];
        }
        const QString suffix = suffixes.isEmpty() || chance(10) ? QString() : suffixes[pick(int(suffixes.size()))];
        return QStringLiteral("walk%1").arg(pick(6)) + (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix);
    }

    // --- the random choice ---
    void randomStep()
    {
        if (answerOpenDialog(false))
            return;
        if (restoreFrame())
            return;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // A print dialog is always cancelled: nothing leaves the machine.
            if (modal->inherits("QPrintDialog") || modal->inherits("QAbstractPrintDialog") || chance(12)) {
                queue({QStringLiteral("key"), PathOf(modal), {QString::number(Qt::Key_Escape)}, {}});
                return;
            }
        }
        const int r = pick(100);
        if (r < 28 && menuStep())
            return;
        if (r < 33 && !QApplication::activeModalWidget() && chance(40)) {
            measureSteps();
            return;
        }
        if (r < 36) {
            queue({QStringLiteral("wait"), QString(), {QString::number(5 + pick(150))}, {}});
            return;
        }
        if (r < 42 && windowStep())
            return;
        widgetStep();
    }

    // A frame too small for its menu bar's entries (a strip) is dragged
    // back to a usable size, as a user does who cannot reach a menu, soon
    // after it shrank: without it every later menu step of the walk only
    // finds its menu not open.
    bool restoreFrame()
    {
        ORV_32* f = frame();
        if (!f || QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return false;
        QMenuBar* bar = f->menuBar();
        bool cut = !bar || !bar->isVisible() || f->width() < 300 || f->height() < 200;
        for (QAction* a : bar ? bar->actions() : QList<QAction*>())
            if (a->isVisible() && !bar->rect().contains(bar->actionGeometry(a)))
                cut = true;
        if (!cut || !chance(50))
            return false;
        const int width = 700 + pick(700);
        const int height = 500 + pick(500);
        queue({QStringLiteral("resize"), PathOf(f), {QString::number(width), QString::number(height)}, {}});
        return true;
    }

    bool menuStep()
    {
        const QList<QMenuBar*> bars = ReachableBars();
        if (bars.isEmpty())
            return false;
        QMenuBar* bar = bars[pick(int(bars.size()))];
        const auto entries = MenuEntries(bar);
        if (entries.isEmpty())
            return false;
        auto e = entries[pick(int(entries.size()))];
        // Exit ends the walk: taken seldom, and never in a walk that keeps
        // the frame open.
        if (e.first.back() == QLatin1String("&Exit") && (m_keepFrame || !chance(10)))
            e = entries[pick(int(entries.size()))];
        if (e.first.back() == QLatin1String("&Exit") && m_keepFrame)
            return false;
        queue({QStringLiteral("menu"), PathOf(bar), e.first, e.second->objectName()});
        return true;
    }

    // A whole measurement: the acquisition window, Start, the recording
    // on the virtual room, then Analyze (unless Auto did it).
    void measureSteps()
    {
        queue({QStringLiteral("command"), QStringLiteral("FFR"), {}, {}});
        queue({QStringLiteral("press"), QStringLiteral("RecPlayfrm"), {QStringLiteral("Start")}, {}});
        // Half the time the walk goes on while it plays and records.
        if (chance(50))
            return;
        queue({QStringLiteral("waitidle"), QString(), {QStringLiteral("120000")}, {}});
        queue({QStringLiteral("press"), QStringLiteral("RecPlayfrm"), {QStringLiteral("Analyze")}, {}});
    }

    bool windowStep()
    {
        QList<QWidget*> targets = InputWindows();
        if (!QApplication::activeModalWidget() && !QApplication::activePopupWidget())
            for (QWidget* w : ShownWindows())
                for (QMdiSubWindow* sub : w->findChildren<QMdiSubWindow*>())
                    if (sub->isVisible())
                        targets << sub;
        if (targets.isEmpty())
            return false;
        QWidget* w = targets[pick(int(targets.size()))];
        const int r = pick(100);
        // The frame is closed seldom: that ends the walk.
        if (r < 35 && (w != frame() || (!m_keepFrame && chance(5)))) {
            queue({QStringLiteral("close"), PathOf(w), {}, {}});
        } else if (r < 45) {
            queue({QStringLiteral("key"), PathOf(w), {QString::number(Qt::Key_Escape)}, {}});
        } else if (r < 55) {
            // A shortcut: Ctrl with a letter.
            static const int letters[] = {Qt::Key_O, Qt::Key_S, Qt::Key_C, Qt::Key_P, Qt::Key_N, Qt::Key_W,
                                          Qt::Key_A, Qt::Key_Z, Qt::Key_X, Qt::Key_V, Qt::Key_F4};
            const int key = letters[pick(int(std::size(letters)))];
            queue({QStringLiteral("key"),
                   PathOf(w),
                   {QString::number(key), QStringLiteral("1"), QString::number(int(Qt::ControlModifier))},
                   {}});
        } else if (r < 80) {
            const int width = chance(15) ? pick(60) : 100 + pick(1500);
            const int height = chance(15) ? pick(60) : 80 + pick(900);
            queue({QStringLiteral("resize"), PathOf(w), {QString::number(width), QString::number(height)}, {}});
        } else if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            queue(clickOn(sub, QPoint(std::min(40, sub->width() / 2), 8)));
        } else {
            return false;
        }
        return true;
    }

    void widgetStep()
    {
        QList<QWidget*> all;
        for (QWidget* w : InputWindows())
            if (!qobject_cast<QFileDialog*>(w))
                CollectWidgets(w, all);
        QList<QWidget*> buttons, edits, choices, plots, views;
        for (QWidget* w : all) {
            if (qobject_cast<QAbstractButton*>(w))
                buttons << w;
            else if (auto* e = qobject_cast<QLineEdit*>(w)) {
                if (!e->isReadOnly())
                    edits << w;
            } else if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w))
                edits << w;
            else if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSlider*>(w) ||
                     qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTabBar*>(w))
                choices << w;
            else if (dynamic_cast<GraphCanvas*>(w))
                plots << w;
            else if (qobject_cast<QAbstractItemView*>(w))
                views << w;
        }
        for (int attempt = 0; attempt < 4; ++attempt) {
            const int r = pick(100);
            if (r < 40 && !buttons.isEmpty()) {
                queue(clickOn(buttons[pick(int(buttons.size()))]));
                return;
            }
            if (r < 60 && !edits.isEmpty()) {
                QWidget* e = edits[pick(int(edits.size()))];
                const QStringList& texts = Texts();
                QString text = chance(20) ? QString::number(std::uniform_real_distribution<double>(-1e5, 1e5)(m_rng))
                                          : texts[pick(int(texts.size()))];
                queue(
                    {QStringLiteral("type"), PathOf(e), {text, chance(50) ? QStringLiteral("enter") : QString()}, {}});
                return;
            }
            if (r < 75 && !choices.isEmpty()) {
                QWidget* c = choices[pick(int(choices.size()))];
                if (auto* tabs = qobject_cast<QTabBar*>(c); tabs && tabs->count() > 0) {
                    queue(clickOn(tabs, tabs->tabRect(pick(tabs->count())).center()));
                    return;
                }
                static const int choiceKeys[] = {Qt::Key_Up,     Qt::Key_Down,     Qt::Key_Home, Qt::Key_End,
                                                 Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Left, Qt::Key_Right};
                const int count = 1 + pick(4);
                const int key = choiceKeys[pick(int(std::size(choiceKeys)))];
                queue({QStringLiteral("key"), PathOf(c), {QString::number(key), QString::number(count)}, {}});
                return;
            }
            if (r < 90 && !plots.isEmpty()) {
                QWidget* p = plots[pick(int(plots.size()))];
                const QPoint at(pick(std::max(1, p->width())), pick(std::max(1, p->height())));
                const int kind = pick(10);
                if (kind == 0) {
                    Step twice = clickOn(p, at);
                    twice.verb = QStringLiteral("dclick");
                    queue(twice);
                } else if (kind < 5) {
                    queue(clickOn(p, at, kind < 4 ? Qt::LeftButton : Qt::RightButton));
                } else if (kind < 7) {
                    const QPoint to(pick(std::max(1, p->width())), pick(std::max(1, p->height())));
                    queue({QStringLiteral("drag"),
                           PathOf(p),
                           {QString::number(at.x()), QString::number(at.y()), QString::number(to.x()),
                            QString::number(to.y())},
                           {}});
                } else {
                    const int key = kKeys[pick(int(std::size(kKeys)))];
                    queue({QStringLiteral("key"), PathOf(p), {QString::number(key), QStringLiteral("1")}, {}});
                }
                return;
            }
            if (!views.isEmpty()) {
                auto* v = static_cast<QAbstractItemView*>(views[pick(int(views.size()))]);
                QAbstractItemModel* model = v->model();
                if (model && model->rowCount(v->rootIndex()) > 0) {
                    const QModelIndex index = model->index(pick(model->rowCount(v->rootIndex())), 0, v->rootIndex());
                    const QRect rect = v->visualRect(index);
                    if (rect.isValid()) {
                        Step s = clickOn(v->viewport(), rect.center());
                        if (chance(25))
                            s.verb = QStringLiteral("dclick");
                        queue(s);
                        return;
                    }
                }
            }
        }
        if (!buttons.isEmpty())
            queue(clickOn(buttons[pick(int(buttons.size()))]));
        else if (!menuStep())
            queue({QStringLiteral("wait"), QString(), {QStringLiteral("20")}, {}});
    }

    // The bar's menu opened by a click on its title, each submenu by a
    // click on its entry, and the entry clicked: the menus' own updates
    // on showing run as for a user, and a disabled entry leaves its menu
    // open (the next step closes it).
    void clickThroughMenus(QMenuBar* bar, const QStringList& texts)
    {
        auto actionIn = [](const QList<QAction*>& actions, const QString& text) -> QAction* {
            for (QAction* a : actions)
                if (!a->isSeparator() && a->isVisible() && a->text() == text)
                    return a;
            return nullptr;
        };
        QAction* top = texts.isEmpty() ? nullptr : actionIn(bar->actions(), texts[0]);
        if (!top || !top->menu()) {
            LogLine("  ; the entry is not there");
            ++m_skipped;
            return;
        }
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        QPointer<QMenu> menu = top->menu();
        if (ORV_32* f = frame(); f && menu && menu->isVisible() && menu == windowMenu(f))
            judgeWindowMenu(m_number, menu, shownDocumentTitles(f));
        for (int i = 1; i < texts.size(); ++i) {
            if (!menu || !menu->isVisible()) {
                LogLine("  ; the menu did not open");
                ++m_skipped;
                return;
            }
            QAction* a = actionIn(menu->actions(), texts[i]);
            if (!a) {
                LogLine("  ; the entry is not there");
                ++m_skipped;
                QTest::keyClick(menu, Qt::Key_Escape);
                return;
            }
            QMenu* sub = a->menu();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            // A submenu opens on a delay after the click; the arrow key
            // opens it at once.
            if (sub && menu && !sub->isVisible())
                QTest::keyClick(menu, Qt::Key_Right);
            menu = sub;
        }
    }

    // --- carrying a step out ---
    void perform(const Step& s)
    {
        const QString& v = s.verb;
        auto arg = [&s](int i) { return i < s.args.size() ? s.args[i] : QString(); };
        auto num = [&arg](int i) { return arg(i).toInt(); };
        if (v == QLatin1String("end")) {
            m_clockStopped = true;
            return;
        }
        if (v == QLatin1String("wait")) {
            m_clockDue += std::max(0, num(0));
            m_waitUntil = NowMs() + num(0);
            return;
        }
        if (v == QLatin1String("waitidle")) {
            m_waitUntil = NowMs() + num(0);
            m_waitIdle = true;
            return;
        }
        if (v == QLatin1String("expect")) {
            // A step list's check: the window is the modal one, is shown
            // and reachable, or is not shown at all; or the scratch folder
            // holds the file.
            QWidget* modal = QApplication::activeModalWidget();
            QWidget* found = FindPath(s.path);
            const bool ok = arg(0) == QLatin1String("modal")  ? modal && PathOf(modal) == s.path
                            : arg(0) == QLatin1String("gone") ? !found
                            : arg(0) == QLatin1String("file") ? QFileInfo(QDir(m_files).filePath(s.path)).isFile()
                                                              : found && found->isVisible();
            if (!ok)
                PrintStepsAndAbort(QStringLiteral("expected %1 %2; the modal window is %3")
                                       .arg(s.path, arg(0), modal ? PathOf(modal) : QStringLiteral("none"))
                                       .toStdString());
            return;
        }
        if (v == QLatin1String("menu")) {
            for (QMenuBar* bar : ReachableBars())
                if (PathOf(bar) == s.path) {
                    clickThroughMenus(bar, s.args);
                    return;
                }
            LogLine("  ; the menu bar is not there");
            ++m_skipped;
            return;
        }
        if (v == QLatin1String("command")) {
            // An entry named by its control, in a bar the user can reach.
            for (QMenuBar* bar : ReachableBars())
                for (const auto& e : MenuEntries(bar))
                    if (e.second->objectName() == s.path) {
                        e.second->trigger();
                        return;
                    }
            // Or a button of that name under a plot, the front window's
            // first.
            QList<QAbstractButton*> buttons;
            if (ORV_32* f = frame())
                if (QMdiSubWindow* front = f->mdiArea()->activeSubWindow())
                    buttons = front->findChildren<QAbstractButton*>(s.path);
            for (QWidget* window : InputWindows())
                buttons += window->findChildren<QAbstractButton*>(s.path);
            for (QAbstractButton* b : buttons)
                if (Reachable(b)) {
                    QTest::mouseClick(b, Qt::LeftButton, {}, PressPoint(b));
                    return;
                }
            // Or a button cut off the row: its entry in the row's "More
            // Buttons" menu, which the next step chooses.
            for (QAbstractButton* b : buttons) {
                auto* more = b->parentWidget() ? b->parentWidget()->findChild<QToolButton*>(
                                                     QStringLiteral("MoreButtons"), Qt::FindDirectChildrenOnly)
                                               : nullptr;
                if (!Reachable(more) || !more->menu())
                    continue;
                for (QAction* a : more->menu()->actions())
                    if (a->objectName() == s.path && a->isEnabled()) {
                        if (m_mode != Mode::Replay)
                            m_menuChoice = s.path;
                        QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
                        return;
                    }
            }
            LogLine("  ; the command is not there");
            ++m_skipped;
            return;
        }
        if (v == QLatin1String("press")) {
            QWidget* window = FindPath(s.path);
            if (Reachable(window))
                for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
                    if (b->text() == arg(0) && Reachable(b)) {
                        QTest::mouseClick(b, Qt::LeftButton, {}, PressPoint(b));
                        return;
                    }
            LogLine("  ; the button is not there");
            ++m_skipped;
            return;
        }
        QWidget* w = FindPath(s.path);
        if (!w)
            return;
        if (v == QLatin1String("choose")) {
            // The popup's entry of that text, clicked where it lies now.
            auto* menu = qobject_cast<QMenu*>(w);
            QAction* entry = nullptr;
            int same = 0;
            for (QAction* a : menu ? menu->actions() : QList<QAction*>())
                if (!a->isSeparator() && a->isVisible() && a->text() == arg(0) && same++ == num(1)) {
                    entry = a;
                    break;
                }
            if (!entry || !entry->isEnabled() || !menu->actionGeometry(entry).isValid()) {
                LogLine("  ; the entry is not there");
                ++m_skipped;
                return;
            }
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        } else if (v == QLatin1String("click")) {
            const auto button = static_cast<Qt::MouseButton>(num(2) ? num(2) : 1);
            QTest::mouseClick(w, button, {}, QPoint(num(0), num(1)));
        } else if (v == QLatin1String("dclick")) {
            // As the window system delivers a double click: a click, then
            // the double-click press and its release.
            QPointer<QWidget> guard(w);
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(num(0), num(1)));
            if (guard)
                QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(num(0), num(1)));
        } else if (v == QLatin1String("drag")) {
            const QPoint from(num(0), num(1)), to(num(2), num(3));
            QPointer<QWidget> guard(w);
            QTest::mousePress(w, Qt::LeftButton, {}, from);
            if (guard)
                QTest::mouseMove(w, (from + to) / 2);
            if (guard)
                QTest::mouseMove(w, to);
            if (guard)
                QTest::mouseRelease(w, Qt::LeftButton, {}, to);
        } else if (v == QLatin1String("type")) {
            // Into a spin box or editable list through the box itself, as
            // the keys reach it.
            QWidget* target = w;
            if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))
                target = w->parentWidget();
            QPointer<QWidget> guard(target);
            target->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
            if (guard)
                QTest::keyClick(target, Qt::Key_Backspace);
            if (guard && !arg(0).isEmpty())
                QTest::keyClicks(target, arg(0));
            if (guard && arg(1) == QLatin1String("enter"))
                QTest::keyClick(target, Qt::Key_Return);
        } else if (v == QLatin1String("key")) {
            QPointer<QWidget> guard(w);
            const int times = std::max(1, num(1));
            QWidget* target = w->isWindow() && w->focusWidget() ? w->focusWidget() : w;
            QPointer<QWidget> focus(target);
            const auto modifiers = Qt::KeyboardModifiers(num(2));
            for (int i = 0; i < times && guard && focus; ++i)
                QTest::keyClick(target, static_cast<Qt::Key>(num(0)), modifiers);
        } else if (v == QLatin1String("close")) {
            w->close();
        } else if (v == QLatin1String("resize")) {
            // A user's drag of a window's corner ends on the screen.
            QSize size(std::max(1, num(0)), std::max(1, num(1)));
            if (w->isWindow() && w->screen()) {
                const QRect screen = w->screen()->geometry();
                const QRect frameRect = w->frameGeometry();
                const QPoint inner = w->geometry().topLeft();
                size =
                    size.boundedTo(QSize(screen.right() - inner.x() - (frameRect.right() - w->geometry().right()),
                                         screen.bottom() - inner.y() - (frameRect.bottom() - w->geometry().bottom())));
                size = size.expandedTo(QSize(1, 1));
            }
            w->resize(size);
        } else if (v == QLatin1String("file")) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog)
                return;
            if (arg(0).isEmpty()) {
                dialog->reject();
                return;
            }
            nameFile(dialog, arg(0));
        }
    }

    // A file named as a user names it: the name box clicked, the whole
    // path typed over what it holds (always inside the scratch folder,
    // whatever folder the dialog shows), Enter. A dialog that then chooses
    // another file than the one named (one selected in its list) makes
    // the step a fault; one that stays open (a file not found, a replace
    // declined in its own question) waits for the next step.
    void nameFile(QFileDialog* dialog, const QString& name)
    {
        dialog->setDirectory(m_files);
        const QString path = QDir(m_files).filePath(name);
        auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!box || !box->isVisible() || !box->isEnabled())
            fault(m_number, QStringLiteral("the file dialog has no name box to type into"));
        const bool saving = dialog->acceptMode() == QFileDialog::AcceptSave;
        const QString kind = dialog->defaultSuffix();
        QPointer<QFileDialog> guard(dialog);
        QPointer<QLineEdit> boxGuard(box);
        std::optional<QString> chosen;
        const QMetaObject::Connection selected =
            connect(dialog, &QFileDialog::fileSelected, this, [&chosen](const QString& f) { chosen = f; });
        // The dialog active, as the window system makes the window a
        // user clicks into; then the click gives the box the focus.
        QApplication::setActiveWindow(dialog);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        if (boxGuard)
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        if (boxGuard)
            QTest::keyClick(box, Qt::Key_Backspace);
        // Each key goes where the keyboard goes: to the list of
        // completions while it is open (which hands the key to the box;
        // Enter there closes the list), else to the box, whose dialog
        // takes Enter.
        auto press = [&boxGuard](int key, QChar c = {}) {
            QWidget* popup = QApplication::activePopupWidget();
            QWidget* target = popup ? popup : static_cast<QWidget*>(boxGuard.data());
            if (c.isNull())
                QTest::keyClick(target, static_cast<Qt::Key>(key));
            else
                QTest::keyClick(target, c.toLatin1());
        };
        for (const QChar c : path)
            if (boxGuard && guard)
                press(0, c);
        for (int i = 0; i < 3 && boxGuard && guard && dialog->isVisible() && !chosen; ++i)
            press(Qt::Key_Return);
        if (guard)
            disconnect(selected);
        if (!chosen)
            return;
        // The extension a save dialog adds to a name without one.
        QString named = path;
        if (!kind.isEmpty() && !QFileInfo(path).fileName().contains(QLatin1Char('.')))
            named += QLatin1Char('.') + kind;
        named = QFileInfo(named).absoluteFilePath();
        if (QFileInfo(*chosen).absoluteFilePath() != named)
            fault(
                m_number,
                QStringLiteral("the file dialog chose %1 where the step named %2").arg(Pinned(*chosen), Pinned(named)));
        if (saving)
            m_pendingWrites.insert(named, {kind.isEmpty() ? QFileInfo(named).suffix() : kind, Digest(named)});
        else
            m_openedNow.insert(named);
    }

    // What a file holds, to tell whether the program wrote it.
    static QByteArray Digest(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArrayLiteral("absent");
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(&f);
        return hash.result();
    }

    Mode m_mode;
    std::mt19937_64 m_rng;
    int m_budget;
    QString m_files;
    bool m_keepFrame = false;
    bool m_mixerYes = true;
    QTimer m_tick;
    std::deque<Step> m_script;
    std::function<bool(Walker&)> m_plan;
    QPointer<ORV_32>* m_frame = nullptr;
    QEventLoop* m_loop = nullptr;
    std::optional<std::int64_t> m_waitUntil;
    int m_clockDue = 0;          // ms the program's clock moves at the next look
    bool m_clockStopped = false; // from the walk's ending on
    bool m_waitIdle = false;
    bool m_ending = false;
    int m_endTries = 0;
    std::int64_t m_endStarted = 0;
    int m_done = 0;
    int m_number = 0;
    int m_depth = 0;
    int m_skipped = 0;
    int m_stuckTicks = 0;
    std::uint64_t m_looks = 0;    // the walk's looks so far
    std::uint64_t m_showLook = 0; // the look in which a window last showed
    bool m_showPending = false;   // a window showed since the last judgement
    QMap<QWidget*, QRect> m_toolPlaces;
    // The last step resized a window: a move it made of another was made
    // against that one as it was before.
    bool m_stepResized = false;
    QRect m_framePlace; // the frame where the last judgement saw it
    QSet<QString> m_knownFiles;
    QSet<QString> m_filledFiles; // the scratch folder's files before the walk
    QString m_menuChoice;        // an entry of the popup a command opened
    // The kind of each file in the scratch folder, by the extension of
    // what wrote it last (a measurement saved as "x.pdf" is a "zyl"; a
    // damaged or empty file is "noise"), and the writes a save dialog
    // announced, until the file changes.
    struct PendingWrite {
        QString kind;
        QByteArray before;
    };
    // What each scratch file is, as the walk made or named it, and its
    // content then.
    struct FileKind {
        QString kind;
        QByteArray digest;
    };
    QMap<QString, FileKind> m_kinds;
    QMap<QString, PendingWrite> m_pendingWrites;
    QSet<QPair<const QObject*, QString>> m_judgedOpenings; // document windows and their files
    QSet<QString> m_openedNow;                             // the files open dialogs chose in the step under way
    QDeadlineTimer m_walkEnd{QDeadlineTimer::Forever};
};

// --- one walk: a scratch folder, a frame started as the program starts it -------

struct Options {
    std::uint64_t seed = 1;
    std::uint64_t lastSeed = 1;
    int steps = 200;
    double seconds = 0.0;
    QString log;
    QString replay;
    QString systematic;
    int part = 0;
    int parts = 1;
    bool keepFrame = false;
    bool all = false;         // every seed walked, failing or not
    bool checkReplay = false; // every seed walked and replayed
    double walkSeconds = 0.0; // each walk's own time (0: its steps alone)
    QSize screen{1400, 1000};
};

// The virtual room's noise: one realisation, repeated, drawn from the
// walk's seed (never 0, which would draw a new one every run).
std::uint32_t NoiseSeedOf(std::uint64_t seed)
{
    return static_cast<std::uint32_t>(seed % 4294967295u) + 1u;
}

// The scratch folder's files: measurements written by the program's
// writer, and files a reader must refuse.
void FillScratch(const QString& files, std::mt19937_64& rng)
{
    OverlayTest::writeFixture(files, QStringLiteral("near wall.zyl"), {});
    OverlayTest::Fixture second;
    second.fs = 44100;
    second.echoMs = 0.4;
    OverlayTest::writeFixture(files, QStringLiteral("corner.zyl"), second);
    OverlayTest::Fixture lowFrequency;
    lowFrequency.dsf = 32;
    lowFrequency.twoChannel = 0;
    OverlayTest::writeFixture(files, QStringLiteral("low.zyl"), lowFrequency);
    auto write = [&files](const char* name, const QByteArray& bytes) {
        QFile f(QDir(files).filePath(QString::fromLatin1(name)));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    };
    QByteArray noise(3000, '\0');
    for (char& c : noise)
        c = static_cast<char>(rng() & 0xFF);
    write("empty.zyl", {});
    write("damaged.zyl", noise);
    write("damaged.oly", noise);
    write("damaged.cal", noise);
    write("mic.cal", "20 0\n1000 0.5\n20000 -3\n");
    write("nan.cal", "20 nan\n1000 inf\n");
    write("damaged.cds", noise.left(700));
    write("damaged.wav", noise.left(44));
    // Files of the kinds the walk's commands seldom write, by the
    // program's own writers: a CD calibration (as long as a measurement,
    // whose samples could pass for one) and a microphone calibration.
    Acquisition::CdCalibration cd;
    cd.pilotFrequency = Acquisition::NominalPilotHz;
    for (int i = 0; i < Acquisition::CdReferenceRecorded; ++i)
        cd.reference[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(rng() & 0x3FFF) - 0x2000;
    (void)Acquisition::WriteCdsFile(QDir(files).filePath(QStringLiteral("cd.cds")), cd);
    const std::vector<float> frequency{20.0f, 1000.0f, 20000.0f}, magnitude{0.0f, 0.5f, -3.0f}, phase(3, 0.0f);
    (void)Module1::WriteMicrophoneCalibrationFile(QDir(files).filePath(QStringLiteral("written.cal")), frequency,
                                                  magnitude, phase);
}

// --- the systematic orders -------------------------------------------------------

Step MenuStep(QMenuBar* bar, const QStringList& entry)
{
    return {QStringLiteral("menu"), PathOf(bar), entry, {}};
}

QStringList FrameEntry(const char* menu, const char* entry)
{
    return {QString::fromLatin1(menu), QString::fromLatin1(entry)};
}

// Every shown tool window closed by its frame.
bool CloseToolWindows(Walker& w)
{
    bool any = false;
    for (QWidget* t : ShownWindows())
        if (dynamic_cast<ToolWindow*>(t)) {
            w.queue({QStringLiteral("close"), PathOf(t), {}, {}});
            any = true;
        }
    return any;
}

void OpenMeasurement(Walker& w)
{
    if (ORV_32* f = w.frame()) {
        w.queue(MenuStep(f->menuBar(), FrameEntry("&File", "&Open")));
        w.queue({QStringLiteral("file"), QStringLiteral("QFileDialog"), {QStringLiteral("near wall.zyl")}, {}});
    }
}

Step Command(const char* name)
{
    return {QStringLiteral("command"), QString::fromLatin1(name), {}, {}};
}
Step Press(const char* window, const char* caption)
{
    return {QStringLiteral("press"), QString::fromLatin1(window), {QString::fromLatin1(caption)}, {}};
}

// The tool windows and the input that opens each, in the document window
// it needs in front: a measurement the acquisition window made (which the
// sequential window and the phase panel need), an overlay window, or any.
enum class Needs { Anything, Measurement, Overlay };

struct Opener {
    const char* window;
    Needs needs;
    std::vector<Step> steps; // taken until the window shows
};

const std::vector<Opener>& Openers()
{
    auto panel = [](const char* window, const char* view) {
        return Opener{window, Needs::Measurement, {Command(view), Command("GatingBut")}};
    };
    static const std::vector<Opener> openers = {
        {"RecPlayfrm", Needs::Anything, {Command("FFR")}},
        {"DistForm", Needs::Anything, {Command("Distortion")}},
        {"ToneGenerator", Needs::Anything, {Command("ToneGen")}},
        {"Average", Needs::Measurement, {Command("AverageMenue")}},
        {"DeviceDesigner", Needs::Anything, {Command("DeviDesigner")}},
        {"BufferSetting", Needs::Anything, {Command("BufferAdjust")}},
        {"HelpWindow", Needs::Anything, {Command("HelpTopics")}},
        {"Mixer", Needs::Anything, {Command("FFR"), Press("RecPlayfrm", "Mixer")}},
        {"PSDForm", Needs::Anything, {Command("FFR"), Press("RecPlayfrm", "MLS"), Press("RecPlayfrm", "PSD/Sweep")}},
        {"SLPCalibrationForm", Needs::Anything, {Command("FFR"), Press("RecPlayfrm", "SPL Cal")}},
        {"CDCalibrationForm",
         Needs::Anything,
         {Command("FFR"), Press("RecPlayfrm", "Test CD"), Press("RecPlayfrm", "Test CD")}},
        {"PropertiesForm", Needs::Measurement, {Command("PropertiesTitle")}},
        {"ColorForm", Needs::Measurement, {Command("ColoursTitle")}},
        {"CoOrdinates", Needs::Measurement, {Command("CoOrdinatesTitle")}},
        {"MicSpeaker", Needs::Measurement, {Command("MicrophoneSpeakDist")}},
        {"MicSpeaker", Needs::Measurement, {Command("SpkrMicDist")}},
        {"DataExport", Needs::Measurement, {Command("ImpulseBut"), Command("Export")}},
        {"SeqForm", Needs::Measurement, {Command("ShowSeqWindow")}},
        panel("ImpulseControl", "ImpulseBut"),
        panel("LinearFrequencyControl", "LinFreqResp"),
        panel("LowFrequencyControl", "LowFreqBut"),
        panel("RT60Control", "RT60But"),
        panel("LogFreqControl", "LogFreqRespBut"),
        panel("PhaseControl", "SNBut"),
        panel("ETC", "ETCBut"),
        panel("CSDWindow", "CSDButton"),
        panel("TDLFForm", "LFTD"),
        panel("TDCSDForm", "CSDTD"),
        {"OverlayUpdate", Needs::Overlay, {Command("MeasNewCurve")}},
        {"Overlayparms", Needs::Overlay, {Command("GatingBut")}},
    };
    return openers;
}

// Shows only while a test signal is built, inside the step that starts a
// measurement: reached by the first measurement, never one of a pair.
const char* const kTransientWindow = "TestSignalProgress";

// The windows that showed during the walk, by name.
class ShowRecorder : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            shown.insert(KeyOf(watched));
        return false;
    }
    QSet<QString> shown;
};

struct PairsOutcome {
    int orders = 0;
    QStringList incomplete; // the orders that did not run every planned step
};

QWidget* ShownWindowNamed(const QString& name)
{
    for (QWidget* w : ShownWindows())
        if (KeyOf(w) == name)
            return w;
    return nullptr;
}

// Answers what the plan did not ask for (a message, a file dialog, a
// popup, one of Qt's dialogs); the tool windows it opened stay.
bool Answer(Walker& w)
{
    if (QWidget* popup = QApplication::activePopupWidget()) {
        w.queue({QStringLiteral("key"), PathOf(popup), {QString::number(Qt::Key_Escape)}, {}});
        return true;
    }
    // A question gets the answer that goes on with the command.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        QList<QAbstractButton*> buttons = box->buttons();
        if (buttons.isEmpty())
            return false;
        QAbstractButton* b = buttons.front();
        for (QAbstractButton* c : buttons)
            if (box->buttonRole(c) == QMessageBox::YesRole || box->buttonRole(c) == QMessageBox::AcceptRole)
                b = c;
        w.queue(w.clickOn(b));
        return true;
    }
    if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        w.queue({QStringLiteral("file"), PathOf(files), {QString()}, {}});
        return true;
    }
    if (QWidget* modal = QApplication::activeModalWidget(); modal && !dynamic_cast<ToolWindow*>(modal)) {
        w.queue({QStringLiteral("key"), PathOf(modal), {QString::number(Qt::Key_Escape)}, {}});
        return true;
    }
    return false;
}

// Every ordered pair of tool windows (every --part-th order from its own):
// the first opened, and closed again at once when it is modal, then the
// second, then both closed first-opened first and last-opened first. Each
// opener first brings the document window it needs to the front.
std::function<bool(Walker&)> PairsPlan(int part, int parts, std::shared_ptr<PairsOutcome> outcome)
{
    struct State {
        std::size_t next = 0;
        std::deque<std::function<void(Walker&)>> actions;
        bool complete = true;
        int skippedBefore = 0;
        QString order;
    };
    auto state = std::make_shared<State>();
    // Through its Window-menu entry, as a user brings a window to the front.
    auto activate = [](Walker& w, QWidget* document) {
        ORV_32* f = w.frame();
        auto* sub = document ? qobject_cast<QMdiSubWindow*>(document->parentWidget()) : nullptr;
        if (!f || !sub || f->mdiArea()->activeSubWindow() == sub)
            return;
        int i = 0;
        for (QMdiSubWindow* other : f->mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            if (other->isHidden())
                continue;
            ++i;
            if (other != sub)
                continue;
            const QString title = document->windowTitle();
            const QString entry =
                i <= 9 ? QStringLiteral("&%1 %2").arg(i).arg(title) : QStringLiteral("%1 %2").arg(i).arg(title);
            w.queue(MenuStep(f->menuBar(), {QStringLiteral("&Window"), entry}));
            return;
        }
    };
    // The document window an opener needs, made when there is none.
    auto prepare = [activate](Walker& w, Needs needs) {
        if (needs == Needs::Anything)
            return;
        std::vector<MainGraph*> measurements = Module1::MeasurementWindows.windows();
        if (measurements.empty()) {
            w.queue(Command("FFR"));
            w.queue(Press("RecPlayfrm", "Start"));
            w.queue({QStringLiteral("waitidle"), QString(), {QStringLiteral("120000")}, {}});
            w.queue(Press("RecPlayfrm", "Analyze"));
            w.queue({QStringLiteral("close"), QStringLiteral("RecPlayfrm"), {}, {}});
            return;
        }
        if (needs == Needs::Measurement) {
            activate(w, measurements.front());
            return;
        }
        std::vector<OverlayGraph*> overlays = Module1::OverlayWindows.windows();
        if (overlays.empty()) {
            // Holding one file's curve, which the measurement's curve
            // (+M, the overlay update window) is added to.
            activate(w, measurements.front());
            w.queue(Command("NewOverlay"));
            w.queue(Command("AddCurve"));
            w.queue({QStringLiteral("file"), QStringLiteral("QFileDialog"), {QStringLiteral("near wall.zyl")}, {}});
            return;
        }
        activate(w, overlays.front());
    };
    auto open = [state, prepare](const Opener& o) {
        state->actions.push_back([prepare, needs = o.needs](Walker& w) { prepare(w, needs); });
        for (const Step& s : o.steps)
            state->actions.push_back([s, name = QString::fromLatin1(o.window)](Walker& w) {
                if (!ShownWindowNamed(name))
                    w.queue(s);
            });
        state->actions.push_back([state, name = QString::fromLatin1(o.window)](Walker&) {
            if (!ShownWindowNamed(name)) {
                state->complete = false;
                LogLine(QStringLiteral("  ; %1 did not show").arg(name).toStdString());
            }
        });
    };
    // Both closed in the order asked for, unless the other one is modal:
    // then it is in front of this one, and closed first.
    auto close = [state](const char* window, const char* other) {
        state->actions.push_back([name = QString::fromLatin1(window), other = QString::fromLatin1(other)](Walker& w) {
            QWidget* shown = ShownWindowNamed(name);
            QWidget* front = ShownWindowNamed(other);
            if (front && front != shown && front == QApplication::activeModalWidget())
                w.queue({QStringLiteral("close"), PathOf(front), {}, {}});
            if (shown)
                w.queue({QStringLiteral("close"), name, {}, {}});
        });
    };
    return [=](Walker& w) {
        if (Answer(w))
            return true;
        if (!state->actions.empty()) {
            auto action = std::move(state->actions.front());
            state->actions.pop_front();
            action(w);
            return true;
        }
        if (!state->order.isEmpty()) {
            if (w.skipped() != state->skippedBefore)
                state->complete = false;
            if (!state->complete)
                outcome->incomplete << state->order;
            state->order.clear();
            if (CloseToolWindows(w))
                return true;
        }
        if (!state->next) {
            // The first order's measurement also builds the test signal,
            // which shows the transient window.
            prepare(w, Needs::Measurement);
            state->next = 1;
            return true;
        }
        const std::size_t n = Openers().size();
        const std::size_t total = n * n * 2;
        while (state->next - 1 < total) {
            const std::size_t c = state->next++ - 1;
            const Opener& a = Openers()[c / 2 / n];
            const Opener& b = Openers()[c / 2 % n];
            if (&a == &b || std::strcmp(a.window, b.window) == 0 || int(c % std::size_t(parts)) != part)
                continue;
            const bool firstOpenedFirst = c % 2 == 0;
            state->order = QStringLiteral("%1 then %2, %3 closed first")
                               .arg(QString::fromLatin1(a.window), QString::fromLatin1(b.window),
                                    QString::fromLatin1(firstOpenedFirst ? a.window : b.window));
            LogLine(("  ; " + state->order).toStdString());
            state->complete = true;
            state->skippedBefore = w.skipped();
            ++outcome->orders;
            open(a);
            // A modal first window is closed before the second opens: its
            // run holds every other window.
            state->actions.push_back([state, name = QString::fromLatin1(a.window)](Walker& w) {
                if (QWidget* shown = ShownWindowNamed(name); shown && shown == QApplication::activeModalWidget())
                    w.queue({QStringLiteral("close"), PathOf(shown), {}, {}});
            });
            open(b);
            close(firstOpenedFirst ? a.window : b.window, firstOpenedFirst ? b.window : a.window);
            close(firstOpenedFirst ? b.window : a.window, firstOpenedFirst ? a.window : b.window);
            return true;
        }
        return false;
    };
}

enum class Holding { Nothing, Measurement, Overlay };

// What a command asks is answered as by a user who goes on with it: a
// save dialog with a new name of the dialog's own kind, typed with its
// extension ("written3.pcm"), a question with its accepting answer, an
// open dialog cancelled (the files are opened after the commands, each in
// turn), a popup or another modal window closed by Escape.
bool GoOn(Walker& w, int& written)
{
    if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        files && files->acceptMode() == QFileDialog::AcceptSave) {
        const QString suffix = files->defaultSuffix();
        const QString name =
            QStringLiteral("written%1").arg(++written) + (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix);
        w.queue({QStringLiteral("file"), PathOf(files), {name}, {}});
        return true;
    }
    if (Answer(w))
        return true;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        w.queue({QStringLiteral("key"), PathOf(modal), {QString::number(Qt::Key_Escape)}, {}});
        return true;
    }
    return false;
}

// Every entry of the frame's menu bar, each run from the same state: no
// window, one measurement window, or one overlay window holding a curve.
// Then every file in the scratch folder, those the commands wrote among
// them (measurements, overlays, impulse exports, data exports, printed
// pages), opened by File > Open and by Overlay > Open as a user opens
// them, each window a file opens copied and printed; a file of another
// kind opened without a refusal is a fault. Exit comes last, and ends
// the walk.
std::function<bool(Walker&)> CommandsPlan(Holding holding, QString scratch)
{
    struct State {
        bool started = false;
        bool restore = false;
        QList<QStringList> entries;
        int next = 0;
        int written = 0;
        std::optional<QStringList> files; // to open, once the commands ran
        int nextOpening = 0;
        QString opened; // the file just opened, whose window is copied and printed
    };
    auto state = std::make_shared<State>();
    auto setUp = [holding](Walker& w) {
        if (holding == Holding::Measurement) {
            OpenMeasurement(w);
        } else if (holding == Holding::Overlay) {
            w.queue(Command("NewOverlay"));
            w.queue(Command("AddCurve"));
            w.queue({QStringLiteral("file"), QStringLiteral("QFileDialog"), {QStringLiteral("corner.zyl")}, {}});
        }
    };
    return [state, setUp, holding, scratch](Walker& w) {
        if (GoOn(w, state->written))
            return true;
        ORV_32* frame = w.frame();
        if (!frame)
            return false;
        if (!state->started) {
            state->started = true;
            setUp(w);
            return true;
        }
        const int wanted = holding == Holding::Nothing ? 0 : 1;
        const int measurements = Module1::MeasurementWindows.count();
        const int overlays = Module1::OverlayWindows.count();
        if (state->restore) {
            state->restore = false;
            bool any = CloseToolWindows(w);
            // Document windows the command added are closed, unsaved.
            const int keepMeasurements = holding == Holding::Measurement ? 1 : 0;
            const int keepOverlays = holding == Holding::Overlay ? 1 : 0;
            QList<QMdiSubWindow*> subs = frame->mdiArea()->subWindowList(QMdiArea::CreationOrder);
            int m = 0, v = 0;
            for (QMdiSubWindow* sub : subs) {
                const bool measurement = sub->widget() && sub->widget()->inherits("MainGraph");
                int& count = measurement ? m : v;
                if (++count > (measurement ? keepMeasurements : keepOverlays)) {
                    w.queue({QStringLiteral("close"), PathOf(sub), {}, {}});
                    any = true;
                } else if (sub != frame->mdiArea()->activeSubWindow()) {
                    w.queue(w.clickOn(sub, QPoint(std::min(40, sub->width() / 2), 8)));
                    any = true;
                }
            }
            if (any)
                return true;
        }
        if ((holding == Holding::Measurement && measurements == 0) || (holding == Holding::Overlay && overlays == 0)) {
            setUp(w);
            return true;
        }
        if (state->entries.isEmpty() && state->next == 0) {
            for (const auto& e : MenuEntries(frame->menuBar()))
                state->entries << e.first;
            std::stable_partition(state->entries.begin(), state->entries.end(),
                                  [](const QStringList& e) { return e.back() != QLatin1String("&Exit"); });
            LogLine(QStringLiteral("  ; %1 commands with %2 document window(s)")
                        .arg(state->entries.size())
                        .arg(wanted)
                        .toStdString());
        }
        if (!state->opened.isEmpty()) {
            // The window the file opened, in front: copied, then printed.
            const QString opened = QDir(scratch).absoluteFilePath(state->opened);
            state->opened.clear();
            auto* front = frame->mdiArea()->activeSubWindow();
            QWidget* content = front ? front->widget() : nullptr;
            auto* measurement = qobject_cast<MainGraph*>(content);
            auto* overlay = qobject_cast<OverlayGraph*>(content);
            const QString file = measurement ? measurement->FileName() : overlay ? overlay->FileName : QString();
            if (!file.isEmpty() && QFileInfo(file).absoluteFilePath() == opened) {
                w.queue(Command("Copytitle"));
                w.queue(Command("PrintTitle"));
            }
            state->restore = true;
            return true;
        }
        const bool exitNext = state->next < state->entries.size() && state->next == state->entries.size() - 1 &&
                              state->entries.back().back() == QLatin1String("&Exit");
        if (exitNext || state->next >= state->entries.size()) {
            if (!state->files) {
                state->files = QDir(scratch).entryList(QDir::Files, QDir::Name);
                LogLine(QStringLiteral("  ; %1 files opened as measurements and as overlays")
                            .arg(state->files->size())
                            .toStdString());
            }
            if (state->nextOpening < 2 * state->files->size()) {
                const int i = state->nextOpening++;
                const QString name = state->files->at(i / 2);
                if (i % 2 == 0)
                    w.queue(MenuStep(frame->menuBar(), FrameEntry("&File", "&Open")));
                else
                    w.queue(Command("OpenOverlay"));
                w.queue({QStringLiteral("file"), QStringLiteral("QFileDialog"), {name}, {}});
                state->opened = name;
                return true;
            }
        }
        if (state->next >= state->entries.size())
            return false;
        w.queue(MenuStep(frame->menuBar(), state->entries[state->next++]));
        state->restore = true;
        return true;
    };
}

int RunOne(const Options& o, std::uint64_t seed, Walker::Mode mode, const std::deque<Step>& script,
           Holding holding = Holding::Nothing)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 2;
    const QString config = scratch.filePath(QStringLiteral("config"));
    const QString start = scratch.filePath(QStringLiteral("start"));
    const QString files = scratch.filePath(QStringLiteral("files"));
    for (const QString& d : {config, start, files})
        QDir().mkpath(d);
    // The start-up and the shutdown are watched too.
    g_lastTick = NowMs();
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    QDir::setCurrent(start);
    g_scratch = QDir(scratch.path()).absolutePath();
    std::mt19937_64 fileRng(seed);
    FillScratch(files, fileRng);
    Velk::VirtualRoomSettings room;
    room.noiseSeed = NoiseSeedOf(seed);
    (void)Velk::SaveVirtualRoomSettings(room, Velk::VirtualRoomSettingsPath());
    {
        // The log holds the walk under way: a failing one replays from it.
        const std::lock_guard<std::mutex> lock(g_logMutex);
        g_steps.clear();
        if (!o.log.isEmpty()) {
            g_logFile.close();
            g_logFile.open(o.log.toStdString(), std::ios::out | std::ios::trunc);
        }
    }
    const QString kind = mode == Walker::Mode::Replay ? QStringLiteral("replay")
                         : o.systematic.isEmpty()     ? QStringLiteral("random")
                                                      : o.systematic;
    LogLine(QStringLiteral("walk seed %1 %2 on %3x%4")
                .arg(seed)
                .arg(kind)
                .arg(o.screen.width())
                .arg(o.screen.height())
                .toStdString());
    // The desktop's volume control is never started: a fake one is there
    // or not, by the seed.
    const bool volumeControl = (seed & 1) != 0;
    Zyl::SetVolumeControlSeams(
        [volumeControl](const QString& p) { return volumeControl ? QStringLiteral("/nonexistent/") + p : QString(); },
        [](const QString&) { return true; });
    Module1::MixerQuestionAnswer = 0;

    Walker walker(mode, seed, o.steps, files, o.keepFrame);
    walker.setTime(o.walkSeconds);
    // Apart from the volume control's seam, so that both answers meet a
    // desktop with and without one.
    walker.setMixerAnswer(((seed >> 1) & 1) == 0);
    if (mode == Walker::Mode::Replay)
        walker.setScript(script);
    QPointer<ORV_32> frame = new ORV_32;
    Zyl::QtMessages messages(frame);
    Zyl::SetMessageSink(&messages);
    frame->show();
    auto pairs = std::make_shared<PairsOutcome>();
    ShowRecorder shows;
    qApp->installEventFilter(&shows);
    if (mode == Walker::Mode::Pairs)
        walker.setPlan(PairsPlan(o.part, o.parts, pairs));
    else if (mode == Walker::Mode::Commands)
        walker.setPlan(CommandsPlan(holding, files));
    walker.run(frame);
    Zyl::SetMessageSink(nullptr);
    delete frame.data();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    qApp->removeEventFilter(&shows);
    Zyl::ResetVolumeControlSeams();
    LogLine(QStringLiteral("walk seed %1 ended").arg(seed).toStdString());
    if (mode != Walker::Mode::Pairs)
        return 0;
    // The pairs reach every tool window and the help window.
    QStringList windows{QString::fromLatin1(kTransientWindow)};
    for (const Opener& op : Openers())
        windows << QString::fromLatin1(op.window);
    windows.removeDuplicates();
    QStringList missed;
    for (const QString& name : windows)
        if (!shows.shown.contains(name))
            missed << name;
    std::printf("walk: the pairs reached %d of %d windows; %d of %d orders ran every planned step\n",
                int(windows.size() - missed.size()), int(windows.size()), int(pairs->orders - pairs->incomplete.size()),
                pairs->orders);
    for (const QString& order : pairs->incomplete)
        std::printf("walk: not every step ran: %s\n", qPrintable(order));
    if (!missed.isEmpty()) {
        std::fprintf(stderr, "walk: the pairs never showed %s\n", qPrintable(missed.join(", ")));
        return 1;
    }
    return 0;
}

} // namespace

namespace {

// The walks a run asks for, each in a process of its own: this program
// again with one seed (or one systematic state) and the run's options.
int RunChildren(const Options& o, const QStringList& passOn)
{
    auto run = [&](QStringList which) {
        if (!o.log.isEmpty() && !which.contains(QLatin1String("--log")))
            which << QStringLiteral("--log") << o.log;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), which + passOn);
        if (!child.waitForStarted(-1) || !child.waitForFinished(-1))
            return false;
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    };
    int walks = 0;
    QStringList failed;
    if (o.checkReplay) {
        // Each seed walked and its log replayed: the replay's log is the
        // walk's, line by line (the same steps, each reachable as it was,
        // nothing said of one that was not said in the walk: an entry not
        // there, a menu that did not open), and it ends as the walk did.
        for (std::uint64_t seed = o.seed; seed <= o.lastSeed; ++seed) {
            const QString log = QDir::temp().filePath(
                QStringLiteral("zyl-walk-%1-%2.log").arg(QCoreApplication::applicationPid()).arg(seed));
            const bool walked = run({QStringLiteral("--seed"), QString::number(seed), QStringLiteral("--log"), log});
            const bool replayed = run({QStringLiteral("--replay"), log, QStringLiteral("--log"), log + ".replay"});
            auto steps = [](const QString& path) {
                QStringList out;
                QFile f(path);
                if (f.open(QIODevice::ReadOnly | QIODevice::Text))
                    for (const QByteArray& line : f.readAll().split('\n'))
                        if (!line.isEmpty() && !line.startsWith("walk seed "))
                            out << QString::fromUtf8(line);
                return out;
            };
            const QStringList a = steps(log), b = steps(log + ".replay");
            qsizetype same = 0;
            while (same < a.size() && same < b.size() && a[same] == b[same])
                ++same;
            const qsizetype skipped = b.filter(QStringLiteral("not reachable, skipped")).size();
            ++walks;
            std::printf("walk: seed %llu: %lld lines %s, the replay %lld (%lld the same, %lld not reachable), %s\n",
                        static_cast<unsigned long long>(seed), static_cast<long long>(a.size()),
                        walked ? "ending well" : "ending in a fault", static_cast<long long>(b.size()),
                        static_cast<long long>(same), static_cast<long long>(skipped),
                        replayed ? "ending well" : "ending in a fault");
            if (same < a.size() || same < b.size())
                std::printf("walk: seed %llu: the walk's line %lld is \"%s\", the replay's \"%s\"\n",
                            static_cast<unsigned long long>(seed), static_cast<long long>(same + 1),
                            qPrintable(a.value(same)), qPrintable(b.value(same)));
            if (a.isEmpty() || same != a.size() || same != b.size() || walked != replayed)
                failed << QString::number(seed);
            else {
                QFile::remove(log);
                QFile::remove(log + ".replay");
            }
        }
        if (!failed.isEmpty()) {
            std::printf("walk: %d replay(s) went astray: seeds %s\n", int(failed.size()), qPrintable(failed.join(' ')));
            return 1;
        }
        std::printf("walk: %d walk(s) replayed faithfully\n", walks);
        return 0;
    }
    if (o.systematic.startsWith(QLatin1String("commands"))) {
        for (const char* holding : {"commands-none", "commands-measurement", "commands-overlay"}) {
            if (!run({QStringLiteral("--systematic"), QString::fromLatin1(holding)})) {
                std::fprintf(stderr, "walk: the walk of %s failed\n", holding);
                return 1;
            }
            ++walks;
        }
    } else {
        const QDeadlineTimer runEnd(static_cast<qint64>(o.seconds * 1000.0));
        for (std::uint64_t seed = o.seed;; ++seed) {
            QStringList which{QStringLiteral("--seed"), QString::number(seed)};
            // With --all each walk logs to a file of its own.
            if (o.all && !o.log.isEmpty())
                which << QStringLiteral("--log") << QStringLiteral("%1.%2").arg(o.log).arg(seed);
            ++walks;
            if (!run(which)) {
                std::fprintf(stderr, "walk: the walk of seed %llu failed%s%s%s\n",
                             static_cast<unsigned long long>(seed), o.log.isEmpty() ? "" : "; its steps are in ",
                             qPrintable(o.log),
                             o.all && !o.log.isEmpty() ? qPrintable(QStringLiteral(".%1").arg(seed)) : "");
                if (!o.all)
                    return 1;
                failed << QString::number(seed);
            }
            if (o.seconds > 0.0 ? runEnd.hasExpired() : seed >= o.lastSeed)
                break;
        }
    }
    if (!failed.isEmpty()) {
        std::printf("walk: %d walk(s), %d failed: seeds %s\n", walks, int(failed.size()), qPrintable(failed.join(' ')));
        return 1;
    }
    std::printf("walk: %d walk(s), nothing found\n", walks);
    return 0;
}

// The offscreen screen of the walk's size, before the application
// starts: Qt's offscreen platform reads its screens from a file.
void SetScreen(QSize size, const std::string& file)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return;
    std::ofstream out(file, std::ios::out | std::ios::trunc);
    out << "{\"screens\":[{\"name\":\"walk\",\"x\":0,\"y\":0,\"width\":" << size.width()
        << ",\"height\":" << size.height() << "}]}\n";
    out.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(file));
}

} // namespace

int main(int argc, char* argv[])
{
    Options o;
    QStringList passOn; // the options every walk of a run shares
    bool multiple = false;
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1String("--seed")) {
            o.seed = o.lastSeed = value.toULongLong();
            ++i;
        } else if (a == QLatin1String("--seeds")) {
            o.seed = value.section(QLatin1Char('-'), 0, 0).toULongLong();
            o.lastSeed = value.section(QLatin1Char('-'), 1, 1).toULongLong();
            multiple = multiple || o.lastSeed > o.seed;
            ++i;
        } else if (a == QLatin1String("--steps")) {
            o.steps = value.toInt();
            passOn << a << value;
            ++i;
        } else if (a == QLatin1String("--seconds")) {
            o.seconds = value.toDouble();
            multiple = true;
            ++i;
        } else if (a == QLatin1String("--log")) {
            o.log = value;
            ++i;
        } else if (a == QLatin1String("--replay")) {
            o.replay = value;
            ++i;
        } else if (a == QLatin1String("--systematic")) {
            o.systematic = value;
            multiple = multiple || value == QLatin1String("commands");
            ++i;
        } else if (a == QLatin1String("--part")) {
            o.part = value.section(QLatin1Char('/'), 0, 0).toInt();
            o.parts = std::max(1, value.section(QLatin1Char('/'), 1, 1).toInt());
            ++i;
        } else if (a == QLatin1String("--walk-seconds")) {
            o.walkSeconds = value.toDouble();
            passOn << a << value;
            ++i;
        } else if (a == QLatin1String("--all")) {
            o.all = true;
        } else if (a == QLatin1String("--check-replay")) {
            o.checkReplay = true;
            multiple = true;
        } else if (a == QLatin1String("--keep-frame")) {
            o.keepFrame = true;
            passOn << a;
        } else if (a == QLatin1String("--screen")) {
            o.screen =
                QSize(value.section(QLatin1Char('x'), 0, 0).toInt(), value.section(QLatin1Char('x'), 1, 1).toInt());
            passOn << a << value;
            ++i;
        } else if (a == QLatin1String("--watchdog")) {
            g_watchdogSeconds = value.toInt();
            passOn << a << value;
            ++i;
        } else {
            std::fprintf(stderr, "walk: unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }
    if (o.screen.width() < 200 || o.screen.height() < 200) {
        std::fprintf(stderr, "walk: --screen WxH, each at least 200\n");
        return 2;
    }
    if (o.part < 0 || o.part >= o.parts) {
        std::fprintf(stderr, "walk: --part I/N with 0 <= I < N\n");
        return 2;
    }
    if (!o.systematic.isEmpty() && o.systematic != QLatin1String("pairs") &&
        !o.systematic.startsWith(QLatin1String("commands"))) {
        std::fprintf(stderr, "walk: --systematic pairs|commands|commands-none|commands-measurement|commands-overlay\n");
        return 2;
    }
    if (multiple && o.replay.isEmpty()) {
        const QCoreApplication app(argc, argv);
        return RunChildren(o, passOn);
    }

    // A replay walks on the screen and from the seed of the walk it logs.
    std::deque<Step> script;
    if (!o.replay.isEmpty()) {
        std::ifstream f(o.replay.toStdString());
        if (!f) {
            std::fprintf(stderr, "walk: cannot read %s\n", qPrintable(o.replay));
            return 2;
        }
        for (std::string line; std::getline(f, line);) {
            const QString text = QString::fromStdString(line);
            if (text.startsWith(QLatin1String("walk seed ")) && !text.endsWith(QLatin1String("ended"))) {
                o.seed = text.section(QLatin1Char(' '), 2, 2).toULongLong();
                if (text.section(QLatin1Char(' '), 4, 4) == QLatin1String("on")) {
                    const QString size = text.section(QLatin1Char(' '), 5, 5);
                    o.screen = QSize(size.section(QLatin1Char('x'), 0, 0).toInt(),
                                     size.section(QLatin1Char('x'), 1, 1).toInt());
                }
            }
            if (auto s = Step::parse(text))
                script.push_back(*s);
        }
    }

    // As the program's start-up: the names that place the settings, the
    // interface thread's work set, the plans made beside the walk.
    // Offscreen, the file dialogs are Qt's own, which the walk answers;
    // the measurements run on the virtual room.
    const std::string screenFile =
        QDir::temp()
            .filePath(QStringLiteral("zyl-walk-screen-%1.json").arg(QCoreApplication::applicationPid()))
            .toStdString();
    SetScreen(o.screen, screenFile);
    qputenv("ZYL_AUDIO", "virtual");
    const Files::QtSettingsFolder qtSettings;
    QApplication app(argc, argv);
    ShowOrder showOrder;
    app.installEventFilter(&showOrder);
    std::remove(screenFile.c_str());
    QApplication::setApplicationName(QStringLiteral("ZYL5"));
    QApplication::setOrganizationName(QStringLiteral("ZYL"));
    // No window manager frames the walk's windows: the placement's later
    // looks at a showing have nothing to wait for, and on the clock they
    // would place a window by how busy the machine is, not by the steps.
    Zyl::LookAtShowingsAtOnce(true);
    // The program's timers (a take's completion, a series' next take, a
    // held key's pace) follow the steps, not the machine's speed: a list
    // then replays to the state its walk reached.
    Zyl::StepClock::Use(true);
    const Dovrin::Workspace::Use interfaceLibrary(Analysis::InterfaceWork().Library);
    const std::jthread warmUp([] { Dovrin::WarmUp(Module1::SampleFrequency); });

    g_previousHandler = qInstallMessageHandler(&QtMessage);
    std::thread watchdog(&Watchdog);
    int result = 0;
    if (!o.replay.isEmpty()) {
        result = RunOne(o, o.seed, Walker::Mode::Replay, script);
    } else if (o.systematic == QLatin1String("pairs")) {
        result = RunOne(o, o.seed, Walker::Mode::Pairs, {});
    } else if (o.systematic.startsWith(QLatin1String("commands-"))) {
        const QString which = o.systematic.section(QLatin1Char('-'), 1, 1);
        const Holding holding = which == QLatin1String("measurement") ? Holding::Measurement
                                : which == QLatin1String("overlay")   ? Holding::Overlay
                                                                      : Holding::Nothing;
        result = RunOne(o, o.seed, Walker::Mode::Commands, {}, holding);
    } else {
        result = RunOne(o, o.seed, Walker::Mode::Random, {});
    }
    g_watchdogQuit = true;
    watchdog.join();
    if (result == 0)
        std::printf("walk: 1 walk, nothing found\n");
    return result;
}
