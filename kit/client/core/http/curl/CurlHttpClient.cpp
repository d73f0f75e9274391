/*
 * Runs HTTP requests on one libcurl multi handle without blocking. Both send methods put their
 * callback in a Transfer and pass it to Start, which configures an easy handle and stores the
 * Transfer under it. Poll drives the multi handle; meanwhile libcurl calls OnBody and OnHeader,
 * which collect the reply in the Transfer. Poll then takes the ended transfers out of the table
 * and calls them back.
 */
#include "client/core/http/curl/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>
#include <vector>

namespace nolva::client::core::http::curl
{

namespace
{

bool HasHttpScheme(const std::string& url)
{
    auto startsWith = [&url](const std::string& prefix)
    {
        return url.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(),
                          [](char p, char u) { return std::tolower(static_cast<unsigned char>(u)) == p; });
    };
    return startsWith("http://") || startsWith("https://");
}

// Cuts white space at both ends: " text/html\r\n" becomes "text/html". For blank text the first
// erase leaves nothing and the second does nothing.
std::string Trim(std::string text)
{
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), space));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), space).base(), text.end());
    return text;
}

} // namespace

// What one request needs until its callback. libcurl holds raw pointers to it and to its
// requestBody, so it must stay at one heap address while its unique_ptr moves from Start to the
// table and on to Poll.
struct CurlHttpClient::Transfer
{
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string requestBody;
    std::string body;
    std::map<std::string, std::string> headers;
    std::size_t headerBytes = 0;
    std::size_t maxBytes = 0;
    bool overCap = false;
    StringCallback onString;
    BytesCallback onBytes;

    // The easy handle goes first because it still refers to the header list. Either may be null
    // when Start gave up early.
    ~Transfer()
    {
        if (easy != nullptr)
        {
            curl_easy_cleanup(easy);
        }
        curl_slist_free_all(headerList);
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self)
    {
        auto& t = *static_cast<Transfer*>(self);
        const std::size_t length = size * count;
        // With a cap of 65536, 65000 bytes held and 1000 arriving make 66000 and stop the
        // transfer; exactly 65536 passes.
        if (t.body.size() + length > t.maxBytes)
        {
            t.overCap = true;
            return 0; // aborts the transfer
        }
        t.body.append(data, length);
        return length;
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self)
    {
        auto& t = *static_cast<Transfer*>(self);
        const std::size_t length = size * count;
        // Counts across every header block of the transfer, interim replies included, since a new
        // status line clears the map but not this sum.
        t.headerBytes += length;
        if (t.headerBytes > t.maxBytes)
        {
            t.overCap = true;
            return 0;
        }
        const std::string line(data, length);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos)
        {
            // Splits at the first colon, so a value may hold more of them; a repeated name keeps
            // only its last value.
            t.headers[Trim(line.substr(0, colon))] = Trim(line.substr(colon + 1));
        }
        else if (line.rfind("HTTP/", 0) == 0)
        {
            t.headers.clear(); // a new status line (100 Continue, then the reply) starts a new set
        }
        return length;
    }
};

CurlHttpClient::CurlHttpClient(CurlHttpClientSettings settings) : m_settings(std::move(settings))
{
    // libcurl's global state is set up once per process, however many clients are made. If the
    // multi handle comes back null, Start refuses every request.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_multi = curl_multi_init();
}

CurlHttpClient::~CurlHttpClient()
{
    // Each easy handle must leave the multi handle before its Transfer frees it, and the multi
    // handle is cleaned up last.
    for (auto& [easy, transfer] : m_transfers)
    {
        curl_multi_remove_handle(static_cast<CURLM*>(m_multi), transfer->easy);
    }
    m_transfers.clear();
    if (m_multi != nullptr)
    {
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    }
}

bool CurlHttpClient::Send(const StringHttpRequest& request, StringCallback onComplete)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->onString = std::move(onComplete);
    return Start(request, std::move(transfer));
}

bool CurlHttpClient::SendForBytes(const StringHttpRequest& request, BytesCallback onComplete)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->onBytes = std::move(onComplete);
    return Start(request, std::move(transfer));
}

// Every return of false destroys the Transfer, which frees the handle and the list and drops the
// callback uncalled.
bool CurlHttpClient::Start(const StringHttpRequest& request, std::unique_ptr<Transfer> transfer)
{
    if (m_multi == nullptr || !HasHttpScheme(request.m_url) || request.m_method.empty())
    {
        return false;
    }
    transfer->easy = curl_easy_init();
    if (transfer->easy == nullptr)
    {
        return false;
    }
    CURL* easy = transfer->easy;
    transfer->maxBytes = m_settings.m_maxReplyBytes;
    transfer->requestBody.assign(request.m_body.begin(), request.m_body.end());
    for (const auto& [name, value] : request.m_headers)
    {
        const std::string line = name + ": " + value;
        curl_slist* extended = curl_slist_append(transfer->headerList, line.c_str());
        if (extended == nullptr)
        {
            return false;
        }
        transfer->headerList = extended;
    }
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, request.m_url.c_str()) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(m_settings.m_totalTimeoutMs)) ==
                  CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.m_method.c_str()) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get()) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get()) == CURLE_OK;
    if (ok && !m_settings.m_caFile.empty())
    {
        ok = curl_easy_setopt(easy, CURLOPT_CAINFO, m_settings.m_caFile.c_str()) == CURLE_OK;
    }
    // libcurl does not copy POSTFIELDS, hence the body kept in the Transfer; the explicit size
    // lets it contain zero bytes. An empty POST or PUT also comes here, to send a body of length
    // 0. CUSTOMREQUEST keeps the method name, since POSTFIELDS alone would turn a PUT into a POST.
    if (ok && (!transfer->requestBody.empty() || request.m_method == "POST" || request.m_method == "PUT"))
    {
        ok = curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                              static_cast<curl_off_t>(transfer->requestBody.size())) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->requestBody.data()) == CURLE_OK;
    }
    if (!ok || curl_multi_add_handle(static_cast<CURLM*>(m_multi), easy) != CURLM_OK)
    {
        return false;
    }
    m_transfers.emplace(easy, std::move(transfer));
    return true;
}

void CurlHttpClient::Poll()
{
    // Also covers a null multi handle, as Start then never stores a transfer.
    if (m_transfers.empty())
    {
        return;
    }
    CURLM* multi = static_cast<CURLM*>(m_multi);
    int running = 0;
    curl_multi_perform(multi, &running);
    // Every ended transfer leaves the table before any callback runs: a callback may Send, or release
    // this client, and the ones still to call are owned here.
    std::vector<std::pair<std::unique_ptr<Transfer>, CURLcode>> ended;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued))
    {
        if (message->msg != CURLMSG_DONE)
        {
            continue;
        }
        const auto it = m_transfers.find(message->easy_handle);
        if (it == m_transfers.end())
        {
            continue;
        }
        curl_multi_remove_handle(multi, message->easy_handle);
        ended.emplace_back(std::move(it->second), message->data.result);
        m_transfers.erase(it);
    }
    // The loop must use local data only, because a callback may already have destroyed this
    // client.
    for (auto& [transfer, result] : ended)
    {
        long status = 0;
        // Otherwise status stays 0, and the headers and body collected so far are withheld.
        if (result == CURLE_OK && !transfer->overCap)
        {
            curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        }
        const bool replied = status != 0;
        if (transfer->onString)
        {
            StringHttpResponse response;
            response.m_statusCode = static_cast<std::int32_t>(status);
            if (replied)
            {
                response.m_headers = std::move(transfer->headers);
                response.m_body = std::move(transfer->body);
            }
            transfer->onString(std::move(response));
        }
        else if (transfer->onBytes)
        {
            BytesHttpResponse response;
            response.m_statusCode = static_cast<std::int32_t>(status);
            if (replied)
            {
                response.m_headers = std::move(transfer->headers);
                response.m_body.assign(transfer->body.begin(), transfer->body.end());
            }
            transfer->onBytes(std::move(response));
        }
    }
}

} // namespace nolva::client::core::http::curl
