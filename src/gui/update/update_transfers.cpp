// The update's HTTP(S) requests.
#include "gui/update/update_transfers.h"

#include "base/debug/debug.h"
#include "config/safe_file.h"
#include "gui/update/update_check.h"

namespace
{
// More than any CA bundle holds; a larger file is not read.
constexpr size_t kMaxCaBytes = 8u << 20;
} // namespace

UpdateTransfers::UpdateTransfers(EventReceiver* receiver, HttpListener* listener, std::string caFile)
    : http_(receiver, listener), caFile_(caFile.empty() ? std::string(kSystemCaFile) : std::move(caFile))
{
}

RefPtr<HttpConnection> UpdateTransfers::Get(const std::string& url)
{
    if (url.empty())
        return RefPtr<HttpConnection>();
    if (!IsSecureUrl(url))
        return http_.Get(HttpUrl(url));
    const FileRead read = ReadRegularFile(caFile_, kMaxCaBytes);
    const std::string& ca = read.bytes;
    if (read.status != FileRead::Status::Read || ca.empty())
    {
        DEBUG_ERROR("cannot read the CA certificates %s for %s", LogSafeText(caFile_).c_str(),
                    LogSafeText(url).c_str());
        return RefPtr<HttpConnection>();
    }
    auto* verifier = new SSLVerifier();
    verifier->SetCertificates("", "", "", ca.c_str(), 0, 0, ca.size());
    return http_.GetSecure(HttpUrl(url), verifier);
}

void UpdateTransfers::Abort(RefPtr<HttpConnection>& request)
{
    if (request)
        request->SetAbort();
    request = RefPtr<HttpConnection>();
}
