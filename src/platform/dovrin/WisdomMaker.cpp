// Build tool: runs the band analyses' first calls at 44.1 and 48 kHz on the
// warm-up's synthetic room, every plan searched for (NoWisdom.cpp), and
// writes FFTW's wisdom for their single-precision transforms as the source
// of builtInSingleWisdom() to the file named on the command line (a
// temporary file renamed over it, so a failed run leaves no half file).

#include "platform/dovrin/Bands.h"
#include "platform/dovrin/Dovrin.h"

#include <fftw3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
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
    const std::string path = argv[1], temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "// Made by the wisdom maker (WisdomMaker.cpp) when the library was built.\n"
               "#include \"platform/dovrin/BuiltInWisdom.h\"\n\n"
               "const char* Dovrin::fftw::builtInSingleWisdom()\n{\n    return R\"zylwisdom("
            << text << ")zylwisdom\";\n}\n";
        out.close();
        if (!out)
            return 1;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : 1;
}
