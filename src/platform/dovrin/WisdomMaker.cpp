// Build tool: runs the band analyses' first calls at 44.1 and 48 kHz on the
// warm-up's synthetic room, every plan searched for (NoWisdom.cpp), and
// writes FFTW's wisdom for their single-precision transforms as the source
// of builtInSingleWisdom() to the file named on the command line, through
// the program's safe writer, so a failed run leaves no half file.

#include "platform/dovrin/Bands.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/files/Files.h"

#include <fftw3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    for (const std::int32_t rateHz : {44100, 48000}) {
        const std::vector<std::int16_t> room = Dovrin::WarmUpRoom(rateHz, Dovrin::kDecaySamples);
        std::vector<float> x(Dovrin::bands::kThirdOctaveBands), y(x.size());
        Dovrin::ReverberationTime(room.data(), x.data(), y.data(), rateHz, rateHz / 20, 50, 200,
                                  Dovrin::bands::kThirdOctaveBands, 16, 60.0f);
    }
    char* wisdom = fftwf_export_wisdom_to_string();
    if (!wisdom)
        return 1;
    const std::string text(wisdom);
    std::free(wisdom);
    const std::string source = "// Made by the wisdom maker (WisdomMaker.cpp) when the library was built.\n"
                               "#include \"platform/dovrin/BuiltInWisdom.h\"\n\n"
                               "const char* Dovrin::fftw::builtInSingleWisdom()\n{\n    return R\"zylwisdom(" +
                               text + ")zylwisdom\";\n}\n";
    QString error;
    const bool written =
        Files::SafeWriteFile(QString::fromLocal8Bit(argv[1]), source.data(), static_cast<qint64>(source.size()), &error,
                             [](const QString&, const QString&) { return true; });
    if (!written)
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return written ? 0 : 1;
}
