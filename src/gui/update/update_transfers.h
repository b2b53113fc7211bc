// UpdateTransfers: the update's requests to the update service and its download server, over
// the profile's proxy, over TLS (with verification) wherever the address says https.
#pragma once

#include <cstdint>
#include <string>

#include "base/event/ref_ptr.h"
#include "mods/http/vorlan_http.h"

class EventReceiver;
class HttpListener;

class UpdateTransfers
{
public:
    // The CA certificates (PEM) that a TLS server must chain to.
    static constexpr char kSystemCaFile[] = "/etc/ssl/certs/ca-certificates.crt";

    // Finished requests reach listener through receiver's thread (the event bridge). caFile:
    // the certificates TLS answers are checked against (empty: the system's).
    UpdateTransfers(EventReceiver* receiver, HttpListener* listener, std::string caFile = std::string());

    // What a request fetches; each kind has its own largest answer.
    enum class Kind
    {
        Check,     // the update service's answer
        Licence,   // the licence text
        Program,   // the new program file
        Signature, // its detached signature
    };
    // The largest body of a kind: a longer answer ends the request with an error.
    static uint64_t MaxBodyBytes(Kind kind);

    // A GET of the address: TLS for https addresses, checked against the CA certificates (a
    // server they do not vouch for fails the request), plain HTTP for http addresses and those
    // without a scheme. Null when the address is empty, has another scheme (file, ftp...) or
    // the CA certificates cannot be read.
    RefPtr<HttpConnection> Get(const std::string& url, Kind kind);

    // Sets the request's abort flag (its answer is then never delivered) and lets it go.
    static void Abort(RefPtr<HttpConnection>& request);

private:
    VorlanHttps http_;
    std::string caFile_;
};
