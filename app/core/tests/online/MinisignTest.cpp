/*
 * Tests SvMinisign::verifyFile against signatures made in process by MinisignTestKeys and, when it
 * is installed, by the minisign program itself. Each case writes a file into a temporary folder.
 * It then expects verification to return the Result that matches what was altered: the file, the
 * key, the trusted comment, the signature bytes, the algorithm or the key text.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "MinisignTestKeys.h"
#include "online/SvMinisign.h"

namespace {

using Result = SvMinisign::Result;

class Minisign : public ::testing::Test {
protected:
    // Writes content into the test's temporary folder and returns the full path. The QFile closes
    // when it goes out of scope at return.
    QString write(const QString &name, const QByteArray &content)
    {
        QFile file(dir_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }
    QTemporaryDir dir_;
};

TEST_F(Minisign, SignaturesAreCheckedAgainstFileKeyAndTrustedComment)
{
    const QByteArray content = "the application folder, packed\n";
    const QString path = write("update.tar.gz", content);
    MinisignTestKeys key;
    MinisignTestKeys otherKey;
    const QString keyLine = key.publicKeyLine();

    // The timestamp is edited after signing, so the global signature no longer matches the trusted
    // comment.
    QByteArray changedComment = key.sign(content);
    changedComment.replace("timestamp:1700000000", "timestamp:1800000000");
    QByteArray changedSignature = key.sign(content);
    // Index 80 lies inside the base64 signature line. The untrusted comment line takes 47
    // characters, so this is character 33 of that line, past the two algorithm bytes and eight key
    // id bytes.
    changedSignature[80] = changedSignature[80] == 'A' ? 'B' : 'A';
    QByteArray otherAlgorithm = key.sign(content, "Ex");

    struct Case {
        const char *name;
        QByteArray signature;
        QString publicKey;
        Result expected;
    } cases[] = {
        {"prehashed", key.sign(content), keyLine, Result::Valid},
        {"legacy", key.sign(content, "Ed"), keyLine, Result::Valid},
        {"key file content", key.sign(content), "untrusted comment: minisign public key\n" + keyLine + "\n",
         Result::Valid},
        {"another file", key.sign("something else"), keyLine, Result::BadSignature},
        {"another key", otherKey.sign(content), keyLine, Result::WrongKey},
        {"changed trusted comment", changedComment, keyLine, Result::BadTrustedComment},
        {"changed signature bytes", changedSignature, keyLine, Result::BadSignature},
        {"unknown algorithm", otherAlgorithm, keyLine, Result::UnknownAlgorithm},
        {"empty signature", "", keyLine, Result::BadSignatureFile},
        {"not minisign", "-----BEGIN PGP SIGNATURE-----\nabc\n-----END PGP SIGNATURE-----\n", keyLine,
         Result::BadSignatureFile},
        {"no key configured", key.sign(content), "", Result::BadPublicKey},
        {"key of wrong length", key.sign(content), "RWQ=", Result::BadPublicKey},
    };
    // The key may be given as a bare line or as key file content with its comment line. A
    // signature from another key pair is expected as WrongKey, not BadSignature.
    for (const Case &c : cases)
        EXPECT_EQ(SvMinisign::verifyFile(path, c.signature, c.publicKey), c.expected) << c.name;
    // An unreadable path gives Unreadable even with a valid signature.
    EXPECT_EQ(SvMinisign::verifyFile(dir_.filePath("missing"), key.sign(content), keyLine), Result::Unreadable);
}

TEST_F(Minisign, SignaturesOfTheMinisignProgramAreAccepted)
{
    const QString minisign = QStandardPaths::findExecutable("minisign");
    // The test is skipped, not failed, where minisign is absent.
    if (minisign.isEmpty())
        GTEST_SKIP() << "minisign is not installed";
    const QString path = write("update.tar.gz", QByteArray(100000, 'u'));
    QProcess generate;
    // -W makes a key without a password, so signing needs no input.
    generate.start(minisign, {"-G", "-W", "-p", dir_.filePath("key.pub"), "-s", dir_.filePath("key.sec")});
    ASSERT_TRUE(generate.waitForFinished(30000) && generate.exitCode() == 0) << generate.readAllStandardError().data();
    QProcess sign;
    // Signs with a trusted comment; minisign writes the signature next to the file with .minisig
    // appended.
    sign.start(minisign, {"-S", "-s", dir_.filePath("key.sec"), "-m", path, "-t", "release 9.9.9.9"});
    ASSERT_TRUE(sign.waitForFinished(30000) && sign.exitCode() == 0) << sign.readAllStandardError().data();

    QFile publicKey(dir_.filePath("key.pub"));
    QFile signature(path + ".minisig");
    ASSERT_TRUE(publicKey.open(QIODevice::ReadOnly) && signature.open(QIODevice::ReadOnly));
    const QString key = QString::fromLatin1(publicKey.readAll());
    const QByteArray signatureText = signature.readAll();
    EXPECT_EQ(SvMinisign::verifyFile(path, signatureText, key), Result::Valid);
    // Rewriting the file with the same length but other bytes must break the old signature.
    write("update.tar.gz", QByteArray(100000, 'v'));
    EXPECT_EQ(SvMinisign::verifyFile(path, signatureText, key), Result::BadSignature);
}

} // namespace
