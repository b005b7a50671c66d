#include "board/chip_bus.h"
