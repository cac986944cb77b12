/*
 * Checks a file against a minisign signature using libsodium. It initialises libsodium once, then
 * decodes the public key's base64 line and parses the four-line signature file. It checks the
 * algorithm and the key id, and builds the signed message, which is either the whole file or its
 * BLAKE2b-512 digest. It then verifies the Ed25519 signature over that message. Last, it verifies
 * the global signature over the raw signature followed by the trusted comment. The first check
 * that fails decides the Result, and describe turns a Result into log text.
 */
#include "online/SvMinisign.h"

#include <QFile>
#include <QList>

#include <sodium.h>

#include <array>
#include <cstring>
#include <mutex>

namespace {

constexpr qsizetype kKeyIdBytes = 8;
// Two algorithm bytes, the 8-byte key id and a 32-byte Ed25519 key make 42 bytes. A signature is
// the same header plus 64 bytes, so 74.
constexpr qsizetype kPublicKeyBytes = 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES;
constexpr qsizetype kSignatureBytes = 2 + kKeyIdBytes + crypto_sign_BYTES;
// Hashing reads 1 MiB at a time, so a large image is never loaded whole.
constexpr qsizetype kReadChunk = 1024 * 1024;

const QByteArray kUntrustedPrefix = "untrusted comment: ";
const QByteArray kTrustedPrefix = "trusted comment: ";

QByteArray decodeBase64(const QByteArray &text)
{
    // Invalid base64 yields an empty array, which every later size check rejects.
    auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

/* The key's base64 line: the last line that is not a comment. */
QByteArray publicKeyBytes(const QString &publicKey)
{
    // Scanning from the end picks the base64 line of a whole key file and skips trailing blank
    // lines. A bare base64 line works as well.
    const QList<QByteArray> lines = publicKey.toLatin1().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QByteArray line = it->trimmed();
        if (!line.isEmpty() && !line.startsWith(kUntrustedPrefix.trimmed()))
            return decodeBase64(line);
    }
    return {};
}

// Fills digest with 64 bytes, an unkeyed BLAKE2b-512 of the file.
bool blake2b512(const QString &path, unsigned char *digest)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    QByteArray chunk;
    while (!(chunk = file.read(kReadChunk)).isEmpty())
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(chunk.constData()),
                                  size_t(chunk.size()));
    // A read error also ends the loop with an empty chunk, so it is checked here before the
    // partial hash is used.
    if (file.error() != QFileDevice::NoError)
        return false;
    crypto_generichash_final(&state, digest, crypto_generichash_BYTES_MAX);
    return true;
}

bool verify(const unsigned char *signature, const QByteArray &message, const unsigned char *key)
{
    return crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char *>(message.constData()),
                                       size_t(message.size()), key) == 0;
}

} // namespace

SvMinisign::Result SvMinisign::verifyFile(const QString &path, const QByteArray &signatureFile,
                                          const QString &publicKey)
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0)
            abort(); /* no usable random source: libsodium cannot run */
    });

    const QByteArray key = publicKeyBytes(publicKey);
    // The key must decode to exactly 42 bytes that start with "Ed".
    if (key.size() != kPublicKeyBytes || !key.startsWith("Ed"))
        return Result::BadPublicKey;
    const auto *keyId = reinterpret_cast<const unsigned char *>(key.constData()) + 2;
    const auto *keyBytes = keyId + kKeyIdBytes;

    // Stripping a trailing carriage return lets files with CRLF line ends parse. A final newline
    // leaves an empty extra element, and any lines past the fourth are ignored.
    QList<QByteArray> lines = signatureFile.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    if (lines.size() < 4 || !lines[0].startsWith(kUntrustedPrefix) || !lines[2].startsWith(kTrustedPrefix))
        return Result::BadSignatureFile;
    const QByteArray signature = decodeBase64(lines[1]);
    const QByteArray globalSignature = decodeBase64(lines[3]);
    // The line signature must be 74 bytes and the global one 64.
    if (signature.size() != kSignatureBytes || globalSignature.size() != crypto_sign_BYTES)
        return Result::BadSignatureFile;
    const QByteArray algorithm = signature.left(2);
    if (algorithm != "Ed" && algorithm != "ED")
        return Result::UnknownAlgorithm;
    // Comparing the key id before reading the file reports a signature made with another key as
    // WrongKey, not as BadSignature.
    if (std::memcmp(signature.constData() + 2, keyId, kKeyIdBytes) != 0)
        return Result::WrongKey;
    const auto *signatureBytes = reinterpret_cast<const unsigned char *>(signature.constData()) + 2 + kKeyIdBytes;

    QByteArray message;
    if (algorithm == "ED") {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        if (!blake2b512(path, digest.data()))
            return Result::Unreadable;
        message = QByteArray(reinterpret_cast<const char *>(digest.data()), qsizetype(digest.size()));
    } else {
        QFile file(path); /* the legacy form signs the whole file */
        if (!file.open(QIODevice::ReadOnly))
            return Result::Unreadable;
        message = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return Result::Unreadable;
    }
    if (!verify(signatureBytes, message, keyBytes))
        return Result::BadSignature;

    // The global message is the 64 raw signature bytes, without algorithm or key id, followed by
    // the trusted comment text after its prefix.
    QByteArray global = signature.mid(2 + kKeyIdBytes) + lines[2].mid(kTrustedPrefix.size());
    if (!verify(reinterpret_cast<const unsigned char *>(globalSignature.constData()), global, keyBytes))
        return Result::BadTrustedComment;
    return Result::Valid;
}

const char *SvMinisign::describe(Result result)
{
    switch (result) {
    case Result::Valid:
        return "valid signature";
    case Result::BadPublicKey:
        return "no usable public key";
    case Result::BadSignatureFile:
        return "not a minisign signature";
    case Result::UnknownAlgorithm:
        return "unknown signature algorithm";
    case Result::WrongKey:
        return "signed with another key";
    case Result::BadSignature:
        return "the file does not match its signature";
    case Result::BadTrustedComment:
        return "the trusted comment does not match its signature";
    case Result::Unreadable:
        return "the file cannot be read";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}
