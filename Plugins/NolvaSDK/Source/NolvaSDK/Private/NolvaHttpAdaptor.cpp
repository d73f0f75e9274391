/*
 * Sends the kit's HTTP requests through the engine's HTTP module. Send and SendForBytes both go to
 * Start, which copies the request into an engine request, binds the completion and starts it; they
 * differ only in the reply type and in how the body is read. The completion builds the reply and
 * hands it to the kit's callback.
 */
#include "NolvaHttpAdaptor.h"

#include "CoreMinimal.h"
#include "HttpModule.h"
#include "Interfaces/IHttpResponse.h"
#include "NolvaUtf8.h"

#include <map>
#include <string>

using nolva::client::core::http::BytesHttpResponse;
using nolva::client::core::http::StringHttpRequest;
using nolva::client::core::http::StringHttpResponse;

namespace
{

// Each byte one code unit: the kit's URL, method and header texts are ASCII.
FString FromBytes(const std::string& Bytes)
{
    FString Text;
    Text.Reserve(static_cast<int32>(Bytes.size()));
    for (const char Byte : Bytes)
    {
        // The step through unsigned char prevents sign extension: where char is signed, the byte
        // 0xE9 is -23 and would otherwise become 0xFFE9 in a 16-bit TCHAR.
        Text.AppendChar(static_cast<TCHAR>(static_cast<unsigned char>(Byte)));
    }
    return Text;
}

std::map<std::string, std::string> HeadersOf(const IHttpResponse& Response)
{
    std::map<std::string, std::string> Headers;
    for (const FString& Line : Response.GetAllHeaders())
    {
        const int32 Colon = Line.Find(TEXT(":"), ESearchCase::CaseSensitive);
        if (Colon == INDEX_NONE)
        {
            continue;
        }
        // "X-Time: 10:30" is split at index 6 into "X-Time" and " 10:30", so later colons stay in
        // the value. The map compares names with case, so "ETag" and "etag" are two entries.
        Headers.emplace(ToUtf8(Line.Left(Colon)), ToUtf8(Line.Mid(Colon + 1)));
    }
    return Headers;
}

// Reply is StringHttpResponse or BytesHttpResponse; ReadBody fills its body from the response.
template <class Reply, class ReadBody>
bool Start(FHttpModule& Module, const StringHttpRequest& Request, std::function<void(Reply)> OnComplete,
           ReadBody Body)
{
    const FHttpRequestRef EngineRequest = Module.CreateRequest();
    EngineRequest->SetURL(FromBytes(Request.m_url));
    EngineRequest->SetVerb(FromBytes(Request.m_method));
    // The array is built from pointer and length, so it holds its own copy of the body, and zero
    // bytes in it are kept.
    EngineRequest->SetContent(
        TArray<uint8>(Request.m_body.data(), static_cast<int32>(Request.m_body.size())));
    for (const auto& [Name, Value] : Request.m_headers)
    {
        EngineRequest->SetHeader(FromBytes(Name), FromBytes(Value));
    }
    // Bound before ProcessRequest, so that the completion cannot be missed. The lambda owns the
    // callback and the body reader, and captures neither the adaptor nor the kit request, both of
    // which may be gone by then.
    EngineRequest->OnProcessRequestComplete().BindLambda(
        [OnComplete = std::move(OnComplete), Body](FHttpRequestPtr, FHttpResponsePtr Response, bool)
        {
            Reply Answer;
            // Tests the response and not the success flag: an HTTP error such as 404 still has a
            // response, and the kit gets its status and body.
            if (Response.IsValid())
            {
                Answer.m_statusCode = Response->GetResponseCode();
                Body(*Response, Answer);
                Answer.m_headers = HeadersOf(*Response);
            }
            OnComplete(std::move(Answer));
        });
    if (!EngineRequest->ProcessRequest())
    {
        // The engine still completes a refused request; the kit was told it never started.
        EngineRequest->OnProcessRequestComplete().Unbind();
        return false;
    }
    return true;
}

} // namespace

FNolvaHttpAdaptor::FNolvaHttpAdaptor() : HttpModule(&FHttpModule::Get()) {}

bool FNolvaHttpAdaptor::Send(const StringHttpRequest& Request, StringCallback OnComplete)
{
    // The body is decoded to engine text and encoded again as UTF-8, so bytes that are no valid
    // text may change; binary content belongs in SendForBytes.
    return Start<StringHttpResponse>(*HttpModule, Request, std::move(OnComplete),
                                     [](const IHttpResponse& Response, StringHttpResponse& Answer)
                                     { Answer.m_body = ToUtf8(Response.GetContentAsString()); });
}

bool FNolvaHttpAdaptor::SendForBytes(const StringHttpRequest& Request, BytesCallback OnComplete)
{
    return Start<BytesHttpResponse>(*HttpModule, Request, std::move(OnComplete),
                                    [](const IHttpResponse& Response, BytesHttpResponse& Answer)
                                    {
                                        const TArray<uint8>& Content = Response.GetContent();
                                        // Copies the raw bytes, since the content array belongs to
                                        // the response. With no content both pointers are equal
                                        // and the body is empty.
                                        Answer.m_body.assign(Content.GetData(),
                                                             Content.GetData() + Content.Num());
                                    });
}
