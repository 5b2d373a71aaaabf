#include "scale/TemperatureText.h"
