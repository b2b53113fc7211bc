// The update's HTTP(S) requests.
#include "gui/update/update_transfers.h"

#include "base/debug/debug.h"
#include "config/safe_file.h"

namespace
{
// More than any CA bundle holds; a larger file is not read.
constexpr size_t kMaxCaBytes = 8u << 20;
} // namespace

uint64_t UpdateTransfers::MaxBodyBytes(Kind kind)
{
    switch (kind)
    {
    case Kind::Check:
    case Kind::Licence:
        return uint64_t{1} << 20; // texts of a few kilobytes
    case Kind::Signature:
        return uint64_t{64} << 10; // a signature of 64 bytes, in whatever wrapping
    case Kind::Program:
        break;
    }
    return uint64_t{1} << 30;
}

UpdateTransfers::UpdateTransfers(EventReceiver* receiver, HttpListener* listener, std::string caFile)
    : http_(receiver, listener), caFile_(caFile.empty() ? std::string(kSystemCaFile) : std::move(caFile))
{
}

RefPtr<HttpConnection> UpdateTransfers::Get(const std::string& url, Kind kind)
{
    if (url.empty())
        return RefPtr<HttpConnection>();
    if (!UrlHasWebScheme(url.c_str()))
    {
        // An answer of the service names these addresses: never a local file or another service.
        DEBUG_ERROR("refused the update address %s: only http and https are fetched",
                    LogSafeText(url).c_str());
        return RefPtr<HttpConnection>();
    }
    HttpLimits limits = http_.GetLimits();
    limits.maxBodyBytes = MaxBodyBytes(kind);
    http_.SetLimits(limits);
    if (!UrlGoesOverTls(url.c_str()))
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
