#include "shell/VizoDidudu.h"
