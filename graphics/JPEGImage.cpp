#include "graphics/JPEGImage.h"
