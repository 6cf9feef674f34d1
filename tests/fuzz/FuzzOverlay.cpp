/*
 * Checks that decoding any bytes into an overlay document either refuses them and leaves the
 * stored fields as they were, or accepts them in a form that encodes, decodes and encodes again to
 * the same bytes. It also turns fuzz input into field edits of encoded seed files. SeedOverlay
 * supplies both the pristine document that CheckOverlayFile compares against and the files that
 * makeOverlayBase splits into fields. CheckOverlayFile keeps its documents static between inputs
 * and puts the read fields back after each accepted read, so every input starts from the pristine
 * state.
 */
#include "FuzzOverlay.h"

#include "FuzzSupport.h"

#include "document/ViewTable.h"
#include "overlay/OverlayView.h"

#include <array>
#include <string>
#include <vector>

namespace ZylFuzz {

// Variant 0 gives three curves, 50 + 10 * k points per curve in set k (set 2 gets 70) and an empty
// low-frequency set. Any other variant fills MaxCurves curves to CurvePointCapacity and appends a
// non-ASCII byte to each title. The reverberation set keeps what SetUpGraphics left.
std::unique_ptr<Overlay::OverlayDocument> SeedOverlay(int variant)
{
    auto d = std::make_unique<Overlay::OverlayDocument>();
    Module1::SetDefaultConfiguration(d->OverlayConfig);
    Overlay::SetUpGraphics(*d);
    d->CurveCount = variant == 0 ? 3 : Overlay::MaxCurves;
    for (int k = 0; k < Overlay::StoredCurveSets; ++k) {
        if (k == Overlay::ReverberationSet)
            continue;
        auto set = d->OverlayCurves[static_cast<std::size_t>(k)].span();
        const int curves = k == Overlay::LowFrequencySet && variant == 0 ? 0 : d->CurveCount;
        const int points = variant == 0 ? 50 + 10 * k : CurvePointCapacity;
        // Slot 0 is the set's header, with no points, no title and the gate window, so the loop
        // runs to curves inclusive.
        for (int i = 0; i <= curves; ++i) {
            CurveRecord& r = set[static_cast<std::size_t>(i)];
            r.CurveCount = curves;
            r.Slot = i;
            r.GateTime = 20.0f;
            r.GateWindow = i == 0 ? "Rectangular" : "";
            r.PointCount = i == 0 ? 0 : points;
            r.Title = i == 0 ? "" : "curve " + std::to_string(i) + (variant == 1 ? " \xe9" : "");
            for (int j = 0; j < r.PointCount; ++j) {
                r.X[static_cast<std::size_t>(j)] = 20.0f * static_cast<float>(j + 1);
                r.Level[static_cast<std::size_t>(j)] = 80.0f - 0.01f * static_cast<float>(j * i);
            }
        }
    }
    for (int i = 0; i < Overlay::InfoLineCount; ++i)
        d->FormInfo[static_cast<std::size_t>(i)] = i <= d->CurveCount ? "file" + std::to_string(i) + ".zyl" : "    ";
    d->ViewRecords[1].LowerX = 30;
    d->ViewRecords[2].UpperY = 110;
    d->ViewRecords[6].LogX = -1;
    d->GraphShown = 1;
    return d;
}

namespace {

// Compares only the listed axis, caption, label and grid fields; any other field of a record is
// ignored.
bool sameViews(const ViewRecordArray& a, const ViewRecordArray& b)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        const ViewRecord& x = a[i];
        const ViewRecord& y = b[i];
        if (x.LogX != y.LogX || x.LowerX != y.LowerX || x.UpperX != y.UpperX || x.LowerY != y.LowerY ||
            x.UpperY != y.UpperY || x.XCaption != y.XCaption || x.YCaption != y.YCaption || x.Title != y.Title ||
            x.YLabels != y.YLabels || x.YLabelLast != y.YLabelLast || x.YGrid != y.YGrid || x.YGridLast != y.YGridLast)
            return false;
    }
    return true;
}

// Puts back what an accepted read changed.
void restoreStoredFields(Overlay::OverlayDocument& doc, const Overlay::OverlayDocument& from)
{
    doc.OverlayConfig = from.OverlayConfig;
    doc.CurveCount = from.CurveCount;
    doc.OverlayCurves = from.OverlayCurves;
    doc.FormInfo = from.FormInfo;
    doc.OverlayChanged = from.OverlayChanged;
    doc.ViewRecords = from.ViewRecords;
    doc.GraphShown = from.GraphShown;
    doc.CurrentView = from.CurrentView;
    doc.CurrentCurves = from.CurrentCurves;
}

} // namespace

// Compares all CurveSetCount sets plus CurrentCurves and the file name; CurrentView is not
// compared, although restoreStoredFields puts it back.
bool SameOverlayStoredFields(const Overlay::OverlayDocument& a, const Overlay::OverlayDocument& b)
{
    for (int k = 0; k < Overlay::CurveSetCount; ++k)
        if (!SameCurveSet(a.OverlayCurves[static_cast<std::size_t>(k)].span(),
                          b.OverlayCurves[static_cast<std::size_t>(k)].span()))
            return false;
    return a.OverlayConfig == b.OverlayConfig && a.CurveCount == b.CurveCount && a.FormInfo == b.FormInfo &&
           a.OverlayChanged == b.OverlayChanged && a.GraphShown == b.GraphShown && a.FileName == b.FileName &&
           sameViews(a.ViewRecords, b.ViewRecords) && SameCurveSet(a.CurrentCurves.span(), b.CurrentCurves.span());
}

void CheckOverlayFile(const Zyl::Bytes& data)
{
    // Kept between inputs: each input costs no new megabytes.
    static const std::unique_ptr<Overlay::OverlayDocument> pristine = [] {
        auto d = SeedOverlay(0);
        d->FileName = QStringLiteral("untouched.oly");
        d->OverlayChanged = 1;
        d->GraphShown = 3;
        return d;
    }();
    static auto doc = std::make_unique<Overlay::OverlayDocument>(*pristine);
    static auto again = std::make_unique<Overlay::OverlayDocument>();
    static Zyl::Bytes written, rewritten;

    const Overlay::OverlayReadResult r = Overlay::DecodeOverlayFile(data, *doc);
    if (!r.ok) {
        // A refused read builds its message from the file name still in the document, which must
        // be pristine's.
        ZYL_FUZZ_CHECK(r.message == Overlay::OverlayFileRefusedMessage(pristine->FileName));
        ZYL_FUZZ_CHECK(!r.cause.isEmpty());
        ZYL_FUZZ_CHECK(SameOverlayStoredFields(*doc, *pristine));
        return;
    }
    ZYL_FUZZ_CHECK(r.cause.isEmpty());
    ZYL_FUZZ_CHECK(doc->CurveCount >= 0 && doc->CurveCount <= Overlay::MaxCurves);
    ZYL_FUZZ_CHECK(doc->GraphShown == 1 && doc->OverlayChanged == 0);
    for (int k = 0; k < Overlay::StoredCurveSets; ++k) {
        const OverlayCurveSet& set = doc->OverlayCurves[static_cast<std::size_t>(k)];
        // The header slot's CurveCount bounds the curves checked in each stored set.
        ZYL_FUZZ_CHECK(set[0].CurveCount >= 0 && set[0].CurveCount <= OverlayCurveSet::LastIndex);
        for (int i = 1; i <= set[0].CurveCount; ++i)
            ZYL_FUZZ_CHECK(set[static_cast<std::size_t>(i)].PointCount <= CurvePointCapacity);
    }

    // Written back and read again: the same bytes (a stored NaN is no
    // value equal to itself).
    ZYL_FUZZ_CHECK(Overlay::EncodeOverlayFile(*doc, written));
    // Decoded into a second document so doc is not disturbed; bytes just written must read as the
    // current layout.
    const Overlay::OverlayReadResult r2 = Overlay::DecodeOverlayFile(written, *again);
    ZYL_FUZZ_CHECK(r2.ok && !r2.earlierLayout);
    ZYL_FUZZ_CHECK(Overlay::EncodeOverlayFile(*again, rewritten) && rewritten == written);
    // doc was copied from pristine only once, so it must be brought back here before the next
    // input.
    restoreStoredFields(*doc, *pristine);
}

namespace {

// Lists the byte range of each field in the encoded seed: 68 four-byte settings words in bytes 0
// to 271, CurveCount at 272, then curve sets and info lines from 276, with the helpers moving pos
// forward.
EditBase makeOverlayBase(int variant)
{
    auto d = SeedOverlay(variant);
    EditBase b;
    b.file = Overlay::EncodeOverlayFile(*d);
    for (std::size_t at = 0; at < 272; at += 4)
        b.fields.push_back({at, 4}); // the settings block
    b.fields.push_back({272, 4});    // CurveCount
    std::size_t pos = 276;
    for (int k = 0; k < Overlay::StoredCurveSets; ++k)
        AddCurveSetFields(d->OverlayCurves[static_cast<std::size_t>(k)].span(), pos, b.fields);
    AddTextFields(d->FormInfo, pos, b.fields);
    for (int g = 0; g < Zyl::kStoredViewRecordCount; ++g) {
        // Each stored axis group holds a two-byte LogX, then four four-byte values at offsets 2,
        // 6, 10 and 14, then skips to the next group.
        b.fields.push_back({pos, 2}); // LogX
        for (int i = 0; i < 4; ++i)
            b.fields.push_back({pos + 2 + 4 * static_cast<std::size_t>(i), 4});
        pos += Zyl::kAxisGroupBytes;
    }
    b.fields.push_back({pos, 4}); // past the end
    return b;
}

} // namespace

const Zyl::Bytes& EditedOverlayFile(const std::uint8_t* data, std::size_t size)
{
    // Built on the first call. size must be at least one, because data[0] selects the base and the
    // remaining size - 1 bytes drive the edits.
    static const std::array<EditBase, SeedOverlayCount> bases = {makeOverlayBase(0), makeOverlayBase(1)};
    return EditedFile(bases[data[0] % SeedOverlayCount], data + 1, size - 1);
}

} // namespace ZylFuzz
