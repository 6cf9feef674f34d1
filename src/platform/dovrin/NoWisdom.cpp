// The wisdom maker's own: it searches every plan.

#include "platform/dovrin/BuiltInWisdom.h"

const char* Dovrin::fftw::builtInSingleWisdom()
{
    return "";
}
