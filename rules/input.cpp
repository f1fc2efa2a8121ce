#include "rules/game.h"
