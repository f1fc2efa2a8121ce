#include "screen/sprite_strip.h"
