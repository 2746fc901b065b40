#include "comm/SerialDevice.h"
