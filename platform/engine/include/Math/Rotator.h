// Rotators live beside quaternions, which they convert to and from.
#pragma once
#include "Math/Quat.h"
