#pragma once
// The baseline of the fiscal benches: one bare libcurl POST of an envelope over mutual TLS, a new
// connection per request as the client opens one.
#include <string>

#include <QByteArray>
#include <curl/curl.h>

namespace bench_fiscal {

inline size_t guardarCorpo(char* data, size_t size, size_t n, void* body)
{
    static_cast<std::string*>(body)->append(data, size * n);
    return size * n;
}

// The chain and key in PEM, the trusted CA in PEM; false when the request failed.
inline bool curlMtlsPost(const std::string& url, const QByteArray& envelope, const QByteArray& chain, const QByteArray& key,
                         const QByteArray& ca)
{
    CURL* curl = curl_easy_init();
    curl_slist* h = curl_slist_append(nullptr, "content-type: application/soap+xml; charset=utf-8");
    h = curl_slist_append(h, "SOAPAction: NFeAutorizacao4");
    h = curl_slist_append(h, "Expect:");
    curl_blob cert{const_cast<char*>(chain.constData()), size_t(chain.size()), CURL_BLOB_COPY};
    curl_blob k{const_cast<char*>(key.constData()), size_t(key.size()), CURL_BLOB_COPY};
    curl_blob cab{const_cast<char*>(ca.constData()), size_t(ca.size()), CURL_BLOB_COPY};
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &cert);
    curl_easy_setopt(curl, CURLOPT_SSLKEY_BLOB, &k);
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &cab);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, h);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(envelope.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, guardarCorpo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const bool ok = curl_easy_perform(curl) == CURLE_OK;
    curl_slist_free_all(h);
    curl_easy_cleanup(curl);
    return ok;
}

}  // namespace bench_fiscal
