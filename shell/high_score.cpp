#include "shell/high_score.h"
