#ifndef SV_MINISIGN_H
#define SV_MINISIGN_H

/* Checks a file against a signature in minisign's format with an Ed25519
 * public key (libsodium). The public key is minisign's base64 line (the
 * key file's content serves too). A signature file is four lines:
 *   untrusted comment: <text>
 *   base64(algorithm "Ed" or "ED", key id [8], signature [64])
 *   trusted comment: <text>
 *   base64(global signature [64])
 * "Ed" signs the file itself, "ED" its BLAKE2b-512 digest; the global
 * signature covers the signature followed by the trusted comment. */

#include <QByteArray>
#include <QString>

#include "SvExport.h"

class SV_API SvMinisign {
public:
    enum class Result {
        Valid,
        BadPublicKey,       /* the configured key is not a minisign key */
        BadSignatureFile,   /* not minisign's format */
        UnknownAlgorithm,
        WrongKey,           /* signed with another key (key ids differ) */
        BadSignature,       /* the file is not what was signed */
        BadTrustedComment,  /* the trusted comment was changed */
        Unreadable,         /* the file cannot be read */
    };

    static Result verifyFile(const QString &path, const QByteArray &signatureFile, const QString &publicKey);
    static const char *describe(Result result);
};

#endif
