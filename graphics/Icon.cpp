#include "graphics/Icon.h"
