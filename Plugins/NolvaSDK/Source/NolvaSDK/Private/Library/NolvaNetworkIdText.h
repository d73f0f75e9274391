// How the library reads a network id from its text: as strtoll does in base 10.
#pragma once

#include "CoreMinimal.h"

// Leading white space skipped, an optional sign, then the decimal digits up to the first other character; a
// text without digits gives 0, a value out of range the nearest limit of int64.
int64 ParseNetworkIdText(const FString& Text);
