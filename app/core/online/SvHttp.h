#ifndef SV_HTTP_H
#define SV_HTTP_H

/* The application's HTTPS client over libcurl: the options every transfer
 * shares (certificates always verified, only HTTP and HTTPS, redirects only
 * to HTTPS) and two blocking requests for the online services. Call from a
 * background thread. */

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include "SvExport.h"

typedef void CURL;

struct SV_API SvHttpResult {
    int curlCode = 0;   /* libcurl's result; 0 when the exchange took place */
    long status = 0;    /* the server's HTTP status */
    QByteArray body;    /* the answer, at most kMaxAnswer bytes */
    QString error;      /* libcurl's text when curlCode is not 0 */

    bool accepted() const { return curlCode == 0 && status >= 200 && status < 300; }
    /* One number for the log: the HTTP status, or libcurl's code negated. */
    int logCode() const { return curlCode ? -curlCode : int(status); }
};

class SV_API SvHttp {
public:
    /* The user default naming a PEM file of certificate authorities to
     * trust instead of the system's (a private server, tests). */
    static constexpr const char *kTrustedCaFileKey = "TrustedCaFile";
    static constexpr qsizetype kMaxAnswer = 64 * 1024;

    /* Sets the shared options on a handle: TLS verification, the trusted
     * authorities, allowed protocols, connection time-out, no signals. */
    static void applyCommonOptions(CURL *curl);

    /* POSTs a JSON object. */
    static SvHttpResult postJson(const QUrl &url, const QJsonObject &object);
    /* Uploads one file as multipart/form-data field "file" under the given
     * name. */
    static SvHttpResult postFile(const QUrl &url, const QString &path, const QString &uploadName);

    /* Makes libcurl's process-wide set-up once; safe from any thread. */
    static void globalInit();
};

#endif
