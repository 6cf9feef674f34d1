// The CD calibration file (*.cds) reader on raw bytes: a refused file
// leaves the calibration as it was and says why; an accepted one holds a
// usable pilot and a sounding reference and is, byte for byte, the file
// the writer makes of it.
#include "FuzzSupport.h"

#include "acquisition/CdCalibration.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Acquisition::CdCalibration pristine = [] {
        Acquisition::CdCalibration c;
        c.reference[100] = 5;
        c.pilotFrequency = 19010.0f;
        return c;
    }();
    static Acquisition::CdCalibration out = pristine;

    const Zyl::Bytes& bytes = ZylFuzz::BytesOf(data, size);
    QString cause;
    const Acquisition::CdsReadResult r = Acquisition::DecodeCdsFile(bytes, out, &cause);
    if (r != Acquisition::CdsReadResult::Ok) {
        ZYL_FUZZ_CHECK(!cause.isEmpty());
        ZYL_FUZZ_CHECK(!Acquisition::CdsRefusalMessage(r, QStringLiteral("x.cds")).isEmpty());
        ZYL_FUZZ_CHECK(out.reference == pristine.reference);
        ZYL_FUZZ_CHECK(std::memcmp(&out.pilotFrequency, &pristine.pilotFrequency, sizeof(float)) == 0);
        return 0;
    }
    ZYL_FUZZ_CHECK(cause.isEmpty());
    ZYL_FUZZ_CHECK(Acquisition::PilotRatioAcceptable(out.pilotFrequency));
    ZYL_FUZZ_CHECK(out.reference.size() == static_cast<std::size_t>(Acquisition::CdReferenceBound + 1));
    ZYL_FUZZ_CHECK(std::any_of(out.reference.begin(), out.reference.end(), [](std::int16_t v) { return v != 0; }));
    ZYL_FUZZ_CHECK(Acquisition::EncodeCdsFile(out) == bytes);
    out = pristine;
    return 0;
}
