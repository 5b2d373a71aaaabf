#include "graphics/Metafile.h"
