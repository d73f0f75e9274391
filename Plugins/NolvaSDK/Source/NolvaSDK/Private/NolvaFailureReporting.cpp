/*
 * Maps the kit's error categories to the plugin's and reports failures with a fixed category; an
 * unbound delegate is ignored.
 */
#include "NolvaFailureReporting.h"

ENolvaErrorCategory ToNolvaErrorCategory(nolva::client::core::error::ErrorCategory KitCategory)
{
    // Switches on the number, so a category without a case, such as 2, becomes External.
    switch (static_cast<int32>(KitCategory))
    {
    case 0: return ENolvaErrorCategory::NolvaNet;
    case 1: return ENolvaErrorCategory::NolvaClient;
    default: return ENolvaErrorCategory::External;
    }
}

void ReportPluginFailure(const FNolvaErrorCodeFailureDelegate& OnFailure, int32 ErrorCode)
{
    OnFailure.ExecuteIfBound(ErrorCode, ENolvaErrorCategory::NolvaUESDK);
}

void ReportNodeCountFailure(const FNolvaErrorCodeFailureDelegate& OnFailure, int32 ServerErrorCode)
{
    OnFailure.ExecuteIfBound(ServerErrorCode, ENolvaErrorCategory::NolvaClient);
}
