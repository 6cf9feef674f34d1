/*
 * Presents an ALSA simple mixer as destinations and source lines, each line holding controls.
 * MapAlsaElements builds that model from the element descriptions that Describe reads, numbering
 * lines and controls from 1. AlsaMixer::open keeps the handle, the model and the element pointers
 * in Impl. From then on, queries find lines and controls by id, and reads and writes go to the
 * elements that back each control. Card events arrive through QSocketNotifier on the mixer's poll
 * descriptors and reach the caller through Notify. Losing the card releases everything, after
 * which every call returns BadDeviceId until the mixer is opened again.
 */
#include "platform/mixer/AlsaMixer.h"

#include "platform/velk/AudioLibraryLog.h"

#include <QRegularExpression>
#include <QSocketNotifier>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

namespace ZylMixer {

namespace {

std::int32_t ToInt32(long v)
{
    // Clamps the value into the int32 range, so an out-of-range ALSA value becomes INT32_MIN or
    // INT32_MAX instead of wrapping.
    return static_cast<std::int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

struct NameEntry {
    const char* name;
    int component;
};
// Element names that become source lines, each with its component type. An element whose name is
// not listed gets no source line by this route.
constexpr NameEntry kSourceTable[] = {
    {"PCM", Component::SrcWaveOut},
    {"Line", Component::SrcLine},
    {"IEC958", Component::SrcDigital},
    {"Mic", Component::SrcMicrophone},
};

std::optional<int> TableComponent(const QString& name)
{
    for (const NameEntry& e : kSourceTable)
        if (name == QLatin1String(e.name))
            return e.component;
    return std::nullopt;
}

bool HasPlayback(const AlsaElementDesc& e)
{
    return e.playbackVolume || e.playbackSwitch;
}
bool IsEnumCapture(const AlsaElementDesc& e)
{
    return e.enumerated && e.enumCapture && !e.items.isEmpty();
}
bool HasCapture(const AlsaElementDesc& e)
{
    return e.captureVolume || e.captureSwitch || IsEnumCapture(e);
}

// Returns the index of the first element whose name matches and which passes has, or -1 when there
// is none.
int FindByName(const std::vector<AlsaElementDesc>& elements, const QString& name, bool (*has)(const AlsaElementDesc&))
{
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (elements[i].name == name && has(elements[i]))
            return static_cast<int>(i);
    return -1;
}

// Builds the model in walk order, numbering lines and controls from 1.
class Builder {
public:
    explicit Builder(const std::vector<AlsaElementDesc>& e) : m_e(e) {}

    // Control ids come from one counter shared by the whole card, so they stay unique across
    // destinations. Volumes take the element's range, and every other access gets maximum 1. steps
    // counts the values in the range, so a playback range of 0 to 31 gives 32.
    AlsaControlMap control(AlsaAccess access, int element, std::uint32_t type, const QString& name)
    {
        AlsaControlMap c;
        c.access = access;
        c.elements = {element};
        c.info.controlId = m_nextControl++;
        c.info.controlType = type;
        c.info.name = c.info.shortName = name;
        const AlsaElementDesc& d = m_e[static_cast<std::size_t>(element)];
        switch (access) {
        case AlsaAccess::PlaybackVolume:
            c.info.minimum = ToInt32(d.playbackMin);
            c.info.maximum = ToInt32(d.playbackMax);
            break;
        case AlsaAccess::CaptureVolume:
            c.info.minimum = ToInt32(d.captureMin);
            c.info.maximum = ToInt32(d.captureMax);
            break;
        default:
            c.info.maximum = 1;
            break;
        }
        c.info.steps = static_cast<int>(std::min<long>(INT_MAX, long(c.info.maximum) - c.info.minimum + 1));
        return c;
    }

    // Line ids likewise come from one shared counter, in the order the lines are built.
    AlsaLineMap line(const QString& name, int component, int target)
    {
        AlsaLineMap l;
        l.info.lineId = m_nextLine++;
        l.info.name = name;
        l.info.componentType = component;
        l.info.targetType = target;
        return l;
    }

    // Adds a volume control, then a mute control named "<name> Mute", for each of the two the
    // element has.
    void playbackControls(AlsaLineMap& l, int element, const QString& name)
    {
        const AlsaElementDesc& d = m_e[static_cast<std::size_t>(element)];
        if (d.playbackVolume)
            l.controls.push_back(control(AlsaAccess::PlaybackVolume, element, ControlType::Volume, name));
        if (d.playbackSwitch)
            l.controls.push_back(
                control(AlsaAccess::PlaybackMute, element, ControlType::Mute, name + QStringLiteral(" Mute")));
    }

    // Only a reference is held, so the Builder must not outlive the vector it was given.
    const std::vector<AlsaElementDesc>& m_e;
    std::uint32_t m_nextLine = 1;
    std::uint32_t m_nextControl = 1;
};

// Fills in the numbering the model exposes: the destination index, and each source's position
// within it. connections equals the number of sources.
void Finish(AlsaDestinationMap& d, int number)
{
    d.line.info.destination = number;
    d.line.info.source = 0;
    d.line.info.connections = static_cast<int>(d.sources.size());
    d.line.info.controls = static_cast<int>(d.line.controls.size());
    for (std::size_t s = 0; s < d.sources.size(); ++s) {
        d.sources[s].info.destination = number;
        d.sources[s].info.source = static_cast<int>(s);
        d.sources[s].info.controls = static_cast<int>(d.sources[s].controls.size());
    }
}

} // namespace

AlsaCardMap MapAlsaElements(const std::vector<AlsaElementDesc>& e)
{
    AlsaCardMap card;
    Builder b(e);

    // A playback destination exists only when some element has playback. Its controls come from
    // the first of Master, Speaker, Headphone and Front that has playback; with none of these, the
    // line is called "Playback" and has no controls.
    if (std::any_of(e.begin(), e.end(), HasPlayback)) {
        int master = -1;
        for (const char* n : {"Master", "Speaker", "Headphone", "Front"})
            if ((master = FindByName(e, QLatin1String(n), HasPlayback)) >= 0)
                break;
        AlsaDestinationMap d;
        const QString name = master >= 0 ? e[static_cast<std::size_t>(master)].name : QStringLiteral("Playback");
        d.line = b.line(name, Component::DstSpeakers, Target::WaveOut);
        if (master >= 0)
            b.playbackControls(d.line, master, name);
        // Every other playback element whose name is in kSourceTable becomes a source with its own
        // volume and mute.
        for (std::size_t i = 0; i < e.size(); ++i) {
            const std::optional<int> component = TableComponent(e[i].name);
            if (static_cast<int>(i) == master || !HasPlayback(e[i]) || !component)
                continue;
            AlsaLineMap s = b.line(e[i].name, *component, Target::Undefined);
            b.playbackControls(s, static_cast<int>(i), e[i].name);
            d.sources.push_back(std::move(s));
        }
        // The playback destination, when present, is number 0, and capture then becomes number 1.
        // Without playback, capture is number 0.
        Finish(d, static_cast<int>(card.destinations.size()));
        card.destinations.push_back(std::move(d));
    }

    if (std::any_of(e.begin(), e.end(), HasCapture)) {
        AlsaDestinationMap d;
        d.line = b.line(QStringLiteral("Capture"), Component::DstWaveIn, Target::WaveIn);
        // The capture line's own controls come from an element named "Capture". Its switch is
        // skipped when exclusive, because exclusive switches are handled as a group below.
        const int capture = FindByName(e, QStringLiteral("Capture"),
                                       [](const AlsaElementDesc& x) { return x.captureVolume || x.captureSwitch; });
        if (capture >= 0) {
            const AlsaElementDesc& c = e[static_cast<std::size_t>(capture)];
            if (c.captureVolume)
                d.line.controls.push_back(b.control(AlsaAccess::CaptureVolume, capture, ControlType::Volume, c.name));
            if (c.captureSwitch && !c.captureExclusive)
                d.line.controls.push_back(b.control(AlsaAccess::CaptureSwitch, capture, ControlType::OnOff,
                                                    c.name + QStringLiteral(" Switch")));
        }
        // A source's volume comes from the element of the same name. For a name with no such
        // element, element is -1 and the source has no controls. Names missing from kSourceTable
        // get SrcUndefined.
        auto sourceWithVolume = [&](const QString& name, int element) {
            AlsaLineMap s = b.line(name, TableComponent(name).value_or(Component::SrcUndefined), Target::Undefined);
            if (element >= 0 && e[static_cast<std::size_t>(element)].captureVolume)
                s.controls.push_back(b.control(AlsaAccess::CaptureVolume, element, ControlType::Volume, name));
            return s;
        };

        const auto muxIt = std::find_if(e.begin(), e.end(), IsEnumCapture);
        std::vector<int> group;
        // The group holds every exclusive capture switch that shares the capture group of the
        // first one found.
        for (std::size_t i = 0; i < e.size(); ++i)
            if (e[i].captureSwitch && e[i].captureExclusive &&
                (group.empty() || e[i].captureGroup == e[static_cast<std::size_t>(group.front())].captureGroup))
                group.push_back(static_cast<int>(i));

        // Sources are chosen by three rules in turn. First, the first enumerated capture element
        // gives one mux control with one source per item. Failing that, an exclusive group gives
        // one mux over its members. Otherwise, each listed capture element other than "Capture"
        // becomes a source with volume and switch.
        if (muxIt != e.end()) {
            const int mux = static_cast<int>(muxIt - e.begin());
            AlsaControlMap m = b.control(AlsaAccess::EnumItem, mux, ControlType::Mux, muxIt->name);
            m.info.multipleItems = static_cast<int>(muxIt->items.size());
            d.line.controls.push_back(std::move(m));
            for (const QString& item : muxIt->items)
                d.sources.push_back(sourceWithVolume(item, FindByName(e, item, HasCapture)));
        } else if (!group.empty()) {
            AlsaControlMap m = b.control(AlsaAccess::ExclusiveGroup, group.front(), ControlType::Mux,
                                         QStringLiteral("Capture Source"));
            m.elements = group;
            m.info.multipleItems = static_cast<int>(group.size());
            d.line.controls.push_back(std::move(m));
            for (int g : group)
                d.sources.push_back(sourceWithVolume(e[static_cast<std::size_t>(g)].name, g));
        } else {
            for (std::size_t i = 0; i < e.size(); ++i) {
                const std::optional<int> component = TableComponent(e[i].name);
                if (static_cast<int>(i) == capture || !component || !(e[i].captureVolume || e[i].captureSwitch))
                    continue;
                AlsaLineMap s = sourceWithVolume(e[i].name, static_cast<int>(i));
                if (e[i].captureSwitch)
                    s.controls.push_back(b.control(AlsaAccess::CaptureSwitch, static_cast<int>(i), ControlType::OnOff,
                                                   e[i].name + QStringLiteral(" Switch")));
                d.sources.push_back(std::move(s));
            }
        }
        Finish(d, static_cast<int>(card.destinations.size()));
        card.destinations.push_back(std::move(d));
    }
    return card;
}

int AlsaCardOfDeviceName(const QString& deviceName)
{
    // Takes the card number from a device name such as "Card (hw:1,0)", giving 1. With no match
    // the result is -1, and AlsaMixerNameOf then falls back to "default".
    static const QRegularExpression re(QStringLiteral("\\(hw:(\\d+),"));
    const QRegularExpressionMatch m = re.match(deviceName);
    if (!m.hasMatch())
        return -1;
    bool ok = false;
    const int n = m.captured(1).toInt(&ok);
    return ok ? n : -1;
}

QString AlsaMixerNameOf(const QString& deviceName)
{
    const int card = AlsaCardOfDeviceName(deviceName);
    return card < 0 ? QStringLiteral("default") : QStringLiteral("hw:%1").arg(card);
}

// Maps a negative ALSA errno to a MixerResult; every non-negative value means success.
int MixerResultFromAlsa(int err)
{
    if (err >= 0)
        return MixerResult::NoError;
    switch (-err) {
    case ENODEV:
    case ENOENT:
        return MixerResult::BadDeviceId;
    case EBUSY:
        return MixerResult::Allocated;
    case ENOMEM:
        return MixerResult::NoMemory;
    case EINVAL:
        return MixerResult::InvalidParam;
    default:
        return MixerResult::Error;
    }
}

namespace {

// An opened and loaded simple mixer, closed on destruction.
struct Handle {
    snd_mixer_t* mixer = nullptr;
    ~Handle()
    {
        if (mixer)
            snd_mixer_close(mixer);
    }
    // Attaches the device, registers the simple-element layer and loads the elements, in that
    // order. On any failure the mixer is closed and nulled here, so the destructor does not close
    // it a second time. Callers treat any nonzero result as failure.
    int open(const QString& name)
    {
        // alsa-lib's own lines on failures reported here anyway ("ALSA
        // lib ... cannot find card") go to the audio log, not stderr.
        Velk::RouteAudioLibraryMessages();
        int err = snd_mixer_open(&mixer, 0);
        if (err < 0) {
            mixer = nullptr;
            return MixerResultFromAlsa(err);
        }
        const QByteArray n = name.toLocal8Bit();
        if ((err = snd_mixer_attach(mixer, n.constData())) < 0 ||
            (err = snd_mixer_selem_register(mixer, nullptr, nullptr)) < 0 || (err = snd_mixer_load(mixer)) < 0) {
            snd_mixer_close(mixer);
            mixer = nullptr;
            return MixerResultFromAlsa(err);
        }
        return MixerResult::NoError;
    }
};

// Skips inactive elements. elems is filled in parallel with the result, so an index into the
// descriptions is also an index into elems, which is how controls reach their element.
std::vector<AlsaElementDesc> Describe(snd_mixer_t* mixer, std::vector<snd_mixer_elem_t*>& elems)
{
    std::vector<AlsaElementDesc> out;
    elems.clear();
    for (snd_mixer_elem_t* el = snd_mixer_first_elem(mixer); el; el = snd_mixer_elem_next(el)) {
        if (!snd_mixer_selem_is_active(el))
            continue;
        AlsaElementDesc d;
        d.name = QString::fromLocal8Bit(snd_mixer_selem_get_name(el));
        d.playbackVolume = snd_mixer_selem_has_playback_volume(el);
        d.playbackSwitch = snd_mixer_selem_has_playback_switch(el);
        if (d.playbackVolume)
            snd_mixer_selem_get_playback_volume_range(el, &d.playbackMin, &d.playbackMax);
        d.captureVolume = snd_mixer_selem_has_capture_volume(el);
        d.captureSwitch = snd_mixer_selem_has_capture_switch(el);
        if (d.captureVolume)
            snd_mixer_selem_get_capture_volume_range(el, &d.captureMin, &d.captureMax);
        d.captureExclusive = d.captureSwitch && snd_mixer_selem_has_capture_switch_exclusive(el);
        if (d.captureExclusive)
            d.captureGroup = snd_mixer_selem_get_capture_group(el);
        d.enumerated = snd_mixer_selem_is_enumerated(el);
        if (d.enumerated) {
            d.enumCapture = snd_mixer_selem_is_enum_capture(el);
            const int n = snd_mixer_selem_get_enum_items(el);
            for (int i = 0; i < n; ++i) {
                // Item names are cut at 127 bytes, and a failed lookup leaves the name empty.
                char buf[128] = {};
                if (snd_mixer_selem_get_enum_item_name(el, static_cast<unsigned>(i), sizeof buf - 1, buf) < 0)
                    buf[0] = 0;
                d.items.append(QString::fromLocal8Bit(buf));
            }
        }
        out.push_back(std::move(d));
        elems.push_back(el);
    }
    return out;
}

// Values are read from the front-left channel only.
constexpr auto FL = SND_MIXER_SCHN_FRONT_LEFT;

} // namespace

struct AlsaMixer::Impl {
    AlsaMixer* owner = nullptr;
    snd_mixer_t* mixer = nullptr;
    std::vector<snd_mixer_elem_t*> elems;
    AlsaCardMap map;
    std::vector<QSocketNotifier*> notifiers;
    Notify notify;
    bool lost = false; // the card went away: later calls return 2

    // Both lookups search the destination lines and their sources in turn; ids are unique, so the
    // first match is the only one.
    const AlsaLineMap* findLine(std::uint32_t lineId) const
    {
        for (const AlsaDestinationMap& d : map.destinations) {
            if (d.line.info.lineId == lineId)
                return &d.line;
            for (const AlsaLineMap& s : d.sources)
                if (s.info.lineId == lineId)
                    return &s;
        }
        return nullptr;
    }
    const AlsaControlMap* findControl(std::uint32_t id) const
    {
        for (const AlsaDestinationMap& d : map.destinations) {
            for (const AlsaControlMap& c : d.line.controls)
                if (c.info.controlId == id)
                    return &c;
            for (const AlsaLineMap& s : d.sources)
                for (const AlsaControlMap& c : s.controls)
                    if (c.info.controlId == id)
                        return &c;
        }
        return nullptr;
    }
    // Returns the k-th element behind control c, through the index Describe gave it.
    snd_mixer_elem_t* elem(const AlsaControlMap& c, std::size_t k = 0) const
    {
        return elems[static_cast<std::size_t>(c.elements[k])];
    }

    // This runs inside snd_mixer_handle_events, where the handle must not be closed, so removal
    // only sets lost and handleEvents releases afterwards. Value and info changes are passed on as
    // a control change.
    static int elemCallback(snd_mixer_elem_t* el, unsigned int mask)
    {
        auto* self = static_cast<Impl*>(snd_mixer_elem_get_callback_private(el));
        if (!self)
            return 0;
        if (mask == SND_CTL_EVENT_MASK_REMOVE)
            self->lost = true;
        else if ((mask & (SND_CTL_EVENT_MASK_VALUE | SND_CTL_EVENT_MASK_INFO)) && self->notify)
            self->notify(MM_MIXM_CONTROL_CHANGE);
        return 0;
    }

    // One read notifier is made per poll descriptor, parented to owner, and each one's activation
    // runs handleEvents.
    void watch()
    {
        const int count = snd_mixer_poll_descriptors_count(mixer);
        if (count <= 0)
            return;
        std::vector<pollfd> fds(static_cast<std::size_t>(count));
        const int got = snd_mixer_poll_descriptors(mixer, fds.data(), static_cast<unsigned>(count));
        for (int i = 0; i < got; ++i) {
            auto* n = new QSocketNotifier(fds[static_cast<std::size_t>(i)].fd, QSocketNotifier::Read, owner);
            QObject::connect(n, &QSocketNotifier::activated, owner, [this] { handleEvents(); });
            notifiers.push_back(n);
        }
    }

    void handleEvents()
    {
        if (!mixer)
            return;
        // A failed event pass counts as losing the card.
        if (snd_mixer_handle_events(mixer) < 0)
            lost = true;
        if (lost) {
            // release() clears lost, so it is set again afterwards. The caller then gets a line
            // change and can query again, though until a new open every query returns BadDeviceId.
            release();
            lost = true;
            if (notify)
                notify(MM_MIXM_LINE_CHANGE);
        }
    }

    // Closes the handle; called outside any alsa-lib callback.
    void release()
    {
        // The notifiers are disabled and deleted later, because release can run inside a
        // notifier's own activated signal, where deleting it at once would destroy the sender
        // mid-signal.
        for (QSocketNotifier* n : notifiers) {
            n->setEnabled(false);
            n->deleteLater();
        }
        notifiers.clear();
        if (mixer) {
            // Callbacks are detached before closing, so no event reaches this Impl through a stale
            // pointer.
            for (snd_mixer_elem_t* el : elems)
                snd_mixer_elem_set_callback(el, nullptr);
            snd_mixer_close(mixer);
        }
        mixer = nullptr;
        elems.clear();
        map = {};
        lost = false;
    }
};

AlsaMixer::AlsaMixer(QStringList deviceNames) : m_names(std::move(deviceNames)), m_impl(new Impl)
{
    m_impl->owner = this;
}

AlsaMixer::~AlsaMixer()
{
    // Releases the handle and notifiers before freeing Impl, which the callbacks and notifier
    // slots point to.
    m_impl->release();
    delete m_impl;
}

// Opens the device and closes it again when h goes out of scope, returning only the result.
int ProbeAlsaMixer(const QString& alsaName)
{
    Handle h;
    return h.open(alsaName);
}

int AlsaMixer::getDevCaps(int deviceId, MixerCaps& caps)
{
    if (deviceId < 0 || deviceId >= deviceCount())
        return MixerResult::BadDeviceId;
    // Uses a handle of its own, separate from any mixer that is already open. The destination
    // count is whatever mapping the card's elements yields.
    Handle h;
    if (const int r = h.open(AlsaMixerNameOf(m_names[deviceId])))
        return r;
    std::vector<snd_mixer_elem_t*> elems;
    caps.name = m_names[deviceId];
    caps.destinations = static_cast<int>(MapAlsaElements(Describe(h.mixer, elems)).destinations.size());
    return MixerResult::NoError;
}

bool AlsaMixer::isOpen() const
{
    return m_impl->mixer != nullptr;
}

int AlsaMixer::open(int deviceId, Notify notify)
{
    // The previous mixer is released first, so even a failed open leaves the object closed.
    m_impl->release();
    if (deviceId < 0 || deviceId >= deviceCount())
        return MixerResult::BadDeviceId;
    Handle h;
    if (const int r = h.open(AlsaMixerNameOf(m_names[deviceId])))
        return r;
    Impl& m = *m_impl;
    m.mixer = h.mixer;
    // Ownership moves to Impl; nulling h.mixer stops the Handle destructor from closing the mixer.
    h.mixer = nullptr;
    m.map = MapAlsaElements(Describe(m.mixer, m.elems));
    m.notify = std::move(notify);
    for (snd_mixer_elem_t* el : m.elems) {
        // Callbacks are attached only after the model is built, and each carries the Impl pointer
        // that elemCallback reads back.
        snd_mixer_elem_set_callback_private(el, m_impl);
        snd_mixer_elem_set_callback(el, &Impl::elemCallback);
    }
    m.watch();
    return MixerResult::NoError;
}

int AlsaMixer::getDestinationLine(int destination, MixerLineInfo& line)
{
    if (!m_impl->mixer)
        return MixerResult::BadDeviceId;
    const auto& ds = m_impl->map.destinations;
    if (destination < 0 || destination >= static_cast<int>(ds.size()))
        return MixerResult::InvalidLine;
    line = ds[static_cast<std::size_t>(destination)].line.info;
    return MixerResult::NoError;
}

int AlsaMixer::getSourceLine(int destination, int source, MixerLineInfo& line)
{
    if (!m_impl->mixer)
        return MixerResult::BadDeviceId;
    const auto& ds = m_impl->map.destinations;
    if (destination < 0 || destination >= static_cast<int>(ds.size()))
        return MixerResult::InvalidLine;
    const auto& ss = ds[static_cast<std::size_t>(destination)].sources;
    if (source < 0 || source >= static_cast<int>(ss.size()))
        return MixerResult::InvalidLine;
    line = ss[static_cast<std::size_t>(source)].info;
    return MixerResult::NoError;
}

int AlsaMixer::getLineControls(std::uint32_t lineId, std::vector<MixerControlInfo>& controls)
{
    if (!m_impl->mixer)
        return MixerResult::BadDeviceId;
    const AlsaLineMap* l = m_impl->findLine(lineId);
    if (!l)
        return MixerResult::InvalidLine;
    controls.clear();
    for (const AlsaControlMap& c : l->controls)
        controls.push_back(c.info);
    return MixerResult::NoError;
}

int AlsaMixer::getListTexts(std::uint32_t controlId, QStringList& texts)
{
    if (!m_impl->mixer)
        return MixerResult::BadDeviceId;
    const AlsaControlMap* c = m_impl->findControl(controlId);
    if (!c || !IsListControl(c->info.controlType))
        return MixerResult::InvalidControl;
    texts.clear();
    // An exclusive group lists the names of its member elements. For an enum mux, that list is
    // replaced by the item names, each cut at 127 bytes.
    for (int e : c->elements)
        texts.append(QString::fromLocal8Bit(snd_mixer_selem_get_name(m_impl->elems[static_cast<std::size_t>(e)])));
    if (c->access == AlsaAccess::EnumItem) {
        texts.clear();
        snd_mixer_elem_t* el = m_impl->elem(*c);
        for (int i = 0; i < c->info.multipleItems; ++i) {
            char buf[128] = {};
            snd_mixer_selem_get_enum_item_name(el, static_cast<unsigned>(i), sizeof buf - 1, buf);
            texts.append(QString::fromLocal8Bit(buf));
        }
    }
    return MixerResult::NoError;
}

int AlsaMixer::getControlValues(std::uint32_t controlId, int items, std::vector<std::int32_t>& values)
{
    if (!m_impl->mixer)
        return MixerResult::BadDeviceId;
    const AlsaControlMap* c = m_impl->findControl(controlId);
    if (!c)
        return MixerResult::InvalidControl;
    // items must equal the control's multipleItems, so list controls ask for exactly one value per
    // item.
    if (items != c->info.multipleItems)
        return MixerResult::InvalidParam;
    snd_mixer_elem_t* el = m_impl->elem(*c);
    long v = 0;
    int sw = 0;
    int err = 0;
    switch (c->access) {
    case AlsaAccess::PlaybackVolume:
        err = snd_mixer_selem_get_playback_volume(el, FL, &v);
        values = {ToInt32(v)};
        break;
    case AlsaAccess::CaptureVolume:
        err = snd_mixer_selem_get_capture_volume(el, FL, &v);
        values = {ToInt32(v)};
        break;
    case AlsaAccess::PlaybackMute:
        err = snd_mixer_selem_get_playback_switch(el, FL, &sw);
        // Mute is the inverse of the ALSA switch: a switch that is on, with sound passing, reads
        // as mute 0.
        values = {sw ? 0 : 1};
        break;
    case AlsaAccess::CaptureSwitch:
        err = snd_mixer_selem_get_capture_switch(el, FL, &sw);
        values = {sw ? 1 : 0};
        break;
    case AlsaAccess::EnumItem: {
        unsigned int idx = 0;
        err = snd_mixer_selem_get_enum_item(el, FL, &idx);
        // An enum is returned with one entry per item, holding 1 at the selected index and 0
        // elsewhere.
        values.assign(static_cast<std::size_t>(items), 0);
        if (err >= 0 && idx < values.size())
            values[idx] = 1;
        break;
    }
    case AlsaAccess::ExclusiveGroup:
        values.assign(static_cast<std::size_t>(items), 0);
        // Each member's capture switch is read in turn, stopping at the first error, which then
        // becomes the result.
        for (std::size_t k = 0; k < c->elements.size() && err >= 0; ++k) {
            err = snd_mixer_selem_get_capture_switch(m_impl->elem(*c, k), FL, &sw);
            values[k] = sw ? 1 : 0;
        }
        break;
    }
    return MixerResultFromAlsa(err);
}

int AlsaMixer::setControlValues(std::uint32_t controlId, int items, const std::vector<std::int32_t>& values)
{
    if (!m_impl->mixer)
        return MixerResult::BadDeviceId;
    const AlsaControlMap* c = m_impl->findControl(controlId);
    if (!c)
        return MixerResult::InvalidControl;
    // values must hold at least one entry, and at least items entries for list controls.
    if (items != c->info.multipleItems || values.size() < static_cast<std::size_t>(std::max(1, items)))
        return MixerResult::InvalidParam;
    snd_mixer_elem_t* el = m_impl->elem(*c);
    const long v = values[0];
    int err = 0;
    switch (c->access) {
    case AlsaAccess::PlaybackVolume:
        err = snd_mixer_selem_set_playback_volume_all(el, v);
        break;
    case AlsaAccess::CaptureVolume:
        err = snd_mixer_selem_set_capture_volume_all(el, v);
        break;
    case AlsaAccess::PlaybackMute:
        err = snd_mixer_selem_set_playback_switch_all(el, v ? 0 : 1);
        break;
    case AlsaAccess::CaptureSwitch:
        err = snd_mixer_selem_set_capture_switch_all(el, v ? 1 : 0);
        break;
    case AlsaAccess::EnumItem:
    case AlsaAccess::ExclusiveGroup: {
        // The first entry equal to 1 selects the item: {0, 1, 0} selects item 1. With no 1 present
        // the call fails with InvalidValue.
        const auto first = std::find(values.begin(), values.begin() + items, 1);
        if (first == values.begin() + items)
            return MixerResult::InvalidValue;
        const auto item = static_cast<unsigned>(first - values.begin());
        if (c->access == AlsaAccess::ExclusiveGroup) {
            // The selected member's capture switch is turned on in all its channels.
            err = snd_mixer_selem_set_capture_switch_all(m_impl->elem(*c, item), 1);
            break;
        }
        // No _all form for enums: every channel the element has takes it.
        err = snd_mixer_selem_set_enum_item(el, FL, item);
        // The remaining channels are set after front left succeeds, and their errors are ignored;
        // only the front-left result is returned.
        for (int ch = FL + 1; err >= 0 && ch <= SND_MIXER_SCHN_LAST; ++ch)
            (void)snd_mixer_selem_set_enum_item(el, static_cast<snd_mixer_selem_channel_id_t>(ch), item);
        break;
    }
    }
    return MixerResultFromAlsa(err);
}

int AlsaMixer::close()
{
    if (!m_impl->mixer)
        return MixerResult::BadDeviceId;
    // Clearing notify after release means no notification reaches the caller once close returns.
    // Closing a mixer that is not open, or one released after loss, returns BadDeviceId.
    m_impl->release();
    m_impl->notify = nullptr;
    return MixerResult::NoError;
}

} // namespace ZylMixer
