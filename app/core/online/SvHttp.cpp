/*
 * Sends blocking HTTP POSTs through libcurl and packs each outcome into an SvHttpResult. postJson
 * and postFile each make a fresh easy handle owned by a unique_ptr and attach their own body. Both
 * then hand the handle to perform, which adds the shared options, the request time-out, an error
 * buffer and a size-capped answer collector, runs the transfer, and reads back the status.
 * globalInit runs before every handle is made, so libcurl's process-wide set-up happens once,
 * whichever request comes first.
 */
#include "online/SvHttp.h"

#include <QFile>
#include <QJsonDocument>

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/SvUserDefaults.h"

namespace {

constexpr long kConnectTimeoutSeconds = 20;
/* Reports and uploads are small; a stuck server must not hold the sending
 * thread for ever. */
constexpr long kRequestTimeoutSeconds = 120;

// libcurl's write callback. It keeps at most kMaxAnswer bytes but always reports the whole chunk
// as taken, because a shorter return makes libcurl end the transfer with a write error. For
// example, with 65,000 bytes held and a 1,000-byte chunk arriving, only 536 bytes are appended and
// 1,000 is returned.
size_t collectAnswer(char *data, size_t size, size_t count, void *context)
{
    auto *body = static_cast<QByteArray *>(context);
    size_t length = size * count;
    qsizetype room = SvHttp::kMaxAnswer - body->size();
    if (room > 0)
        body->append(data, qMin<qsizetype>(room, qsizetype(length)));
    return length;
}

// Frees the easy handle on every return path, including the early error returns.
struct CurlDeleter {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

SvHttpResult perform(CURL *curl, const QUrl &url)
{
    SvHttpResult result;
    QByteArray address = url.toEncoded();
    // Zero-filled, so an empty first byte means libcurl wrote no message and the generic text for
    // the code is used instead.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    SvHttp::applyCommonOptions(curl);
    // Bounds the whole transfer, on top of the connection time-out set by applyCommonOptions.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    result.curlCode = curl_easy_perform(curl);
    // Read even when the transfer failed; status stays 0 if no response arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    if (result.curlCode != CURLE_OK)
        result.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(CURLcode(result.curlCode)));
    return result;
}

} // namespace

void SvHttp::globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SvHttp::applyCommonOptions(CURL *curl)
{
    // Keeps libcurl from using signals for its time-outs, which are unsafe on the background
    // threads these requests run on.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    /* A redirect never downgrades to plain HTTP or leaves for another
     * scheme. */
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // A non-empty user default replaces the system's certificate authorities; an empty one keeps
    // libcurl's default store.
    QString caFile = SvUserDefaults::value(kTrustedCaFileKey).toString();
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(caFile).constData());
}

SvHttpResult SvHttp::postJson(const QUrl &url, const QJsonObject &object)
{
    globalInit();
    CurlHandle curl(curl_easy_init());
    // Status 0 and a non-zero code make accepted() false and logCode() negative.
    if (!curl)
        return {CURLE_FAILED_INIT, 0, {}, QStringLiteral("no transfer handle")};
    QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/json");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerOwner(headers, curl_slist_free_all);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    // POSTFIELDS does not copy the data, so body must stay alive until perform returns, which it
    // does as a local here.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    return perform(curl.get(), url);
}

SvHttpResult SvHttp::postFile(const QUrl &url, const QString &path, const QString &uploadName)
{
    globalInit();
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return {CURLE_FAILED_INIT, 0, {}, QStringLiteral("no transfer handle")};
    // The form is freed after perform returns, since the handle reads it during the transfer.
    std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(curl_mime_init(curl.get()), curl_mime_free);
    curl_mimepart *part = curl_mime_addpart(mime.get());
    curl_mime_name(part, "file");
    QByteArray localPath = QFile::encodeName(path);
    // A failure returns its code with status 0 before any transfer.
    if (CURLcode code = curl_mime_filedata(part, localPath.constData()); code != CURLE_OK)
        return {code, 0, {}, QString::fromUtf8(curl_easy_strerror(code))};
    curl_mime_filename(part, uploadName.toUtf8().constData());
    curl_mime_type(part, "application/octet-stream");
    curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, mime.get());
    return perform(curl.get(), url);
}
