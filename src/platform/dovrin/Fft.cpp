#include "platform/dovrin/Dovrin.h"
