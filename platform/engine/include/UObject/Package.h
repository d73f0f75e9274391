// UPackage lives with the class types.
#pragma once
#include "UObject/Class.h"
