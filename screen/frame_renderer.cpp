#include "screen/frame_renderer.h"
