#include "screen/picture.h"
