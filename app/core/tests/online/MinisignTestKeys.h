/*
 * Makes a fresh Ed25519 key pair with libsodium for each object and writes public key lines and
 * signature files in minisign's text layout. The key id is eight random bytes, so two objects
 * differ in both key and id. sign() signs either the content or its BLAKE2b-512 digest, then signs
 * that signature together with the trusted comment.
 */
#ifndef MINISIGN_TEST_KEYS_H
#define MINISIGN_TEST_KEYS_H

/* Ed25519 keys and minisign-format signatures made with libsodium, as
 * minisign itself makes them. */

#include <QByteArray>
#include <QString>

#include <sodium.h>

class MinisignTestKeys {
public:
    MinisignTestKeys()
    {
        /* libsodium must be initialised before key generation; on failure the process aborts
           rather than make unusable keys. */
        if (sodium_init() < 0)
            abort();
        crypto_sign_keypair(publicKey_, secretKey_);
        keyId_.resize(8);
        randombytes_buf(keyId_.data(), size_t(keyId_.size()));
    }

    /* The base64 line of the public key, as "UpdatePublicKey" holds it. */
    QString publicKeyLine() const
    {
        /* Two algorithm bytes, eight id bytes and the 32-byte key make 42 bytes, which is 56
           base64 characters. */
        return QString::fromLatin1((QByteArray("Ed") + keyId_ + bytes(publicKey_, sizeof publicKey_)).toBase64());
    }

    /* A signature file; algorithm "ED" signs the BLAKE2b-512 digest. */
    QByteArray sign(const QByteArray &content, const char *algorithm = "ED",
                    const QByteArray &trustedComment = "timestamp:1700000000\tfile:update.tar.gz") const
    {
        QByteArray message = content;
        /* Any other algorithm, such as Ed or Ex, signs the raw content. */
        if (QByteArray(algorithm) == "ED") {
            unsigned char digest[crypto_generichash_BYTES_MAX];
            crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(content.constData()),
                               size_t(content.size()), nullptr, 0);
            message = bytes(digest, sizeof digest);
        }
        QByteArray signature = detached(message);
        /* The global signature covers the signature bytes followed by the trusted comment, so
           changing either breaks it. */
        QByteArray global = detached(signature + trustedComment);
        return "untrusted comment: signature from the test key\n" +
               (QByteArray(algorithm) + keyId_ + signature).toBase64() + "\ntrusted comment: " + trustedComment +
               "\n" + global.toBase64() + "\n";
    }

private:
    static QByteArray bytes(const unsigned char *data, size_t size)
    {
        return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    QByteArray detached(const QByteArray &message) const
    {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(message.constData()),
                             size_t(message.size()), secretKey_);
        return bytes(signature, sizeof signature);
    }

    unsigned char publicKey_[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey_[crypto_sign_SECRETKEYBYTES];
    QByteArray keyId_;
};

#endif
