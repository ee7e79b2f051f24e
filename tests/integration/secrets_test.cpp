/*
 * Checks that protect seals text into a prefixed base64 form that unprotect restores, that
 * tampered or foreign values come back empty, and that the key file under the home's
 * .config/newsvane is private. Each test works inside its own TempHome.
 */
#include "integration/secrets.h"
#include "support/temp_home.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace newsvane;
using newsvane::test::TempHome;

TEST(Secrets, RoundTripIsSealedAndKeepsText) {
    TempHome home;
    for (const QString& plain :
         {QStringLiteral("hasło"), QStringLiteral("it's ; = \" secret"), QString(500, u'x')}) {
        SCOPED_TRACE(plain.left(40).toStdString());
        const QString stored = protect(plain);
        EXPECT_TRUE(is_protected(stored));
        // The sealed form never contains the plain text, the 500-character case included.
        EXPECT_FALSE(stored.contains(plain));
        EXPECT_EQ(unprotect(stored), plain);
    }
    EXPECT_NE(protect("same"), protect("same")) << "a fresh nonce each time";
    EXPECT_EQ(protect(""), "");
}

TEST(Secrets, PlainLegacyValueComesBackUnchanged) {
    TempHome home;
    // A value without the prefix is taken as legacy plain text and passes through as it is.
    EXPECT_EQ(unprotect("oldpassword"), "oldpassword");
    EXPECT_EQ(unprotect(""), "");
}

TEST(Secrets, TamperedOrForeignValueGivesEmptyText) {
    TempHome home;
    // Flip one bit of the sealed bytes (not of the text, whose last base64
    // digit may only carry padding bits).
    const QString prefix = QString::fromLatin1(kProtectedPrefix);
    QByteArray bytes = QByteArray::fromBase64(protect("secret").mid(prefix.size()).toLatin1());
    bytes[bytes.size() - 2] = char(bytes[bytes.size() - 2] ^ 0x01);
    EXPECT_EQ(unprotect(prefix + QString::fromLatin1(bytes.toBase64())), "");
    EXPECT_EQ(unprotect(QString(kProtectedPrefix) + "not base64 !"), "");
    // Well-formed base64 that protect did not produce is rejected, just as text that is not base64
    // is.
    EXPECT_EQ(unprotect(QString(kProtectedPrefix) + "AAAA"), "");

    const QString sealed = protect("secret");
    // Once the key file is gone, a value sealed earlier can no longer be opened and yields empty
    // text.
    QFile::remove(secret_key_path()); // another user's key
    EXPECT_EQ(unprotect(sealed), "");
}

TEST(Secrets, KeyFileIsPrivateAndOutsideTheInstallation) {
    TempHome home;
    protect("x");
    const QFileInfo key(secret_key_path());
    ASSERT_TRUE(key.exists());
    EXPECT_TRUE(key.absoluteFilePath().startsWith(home.file(".config/newsvane")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(key.absoluteFilePath()).constData(), &st), 0);
    // Only the owner read and write bits may be set, and the key holds 32 bytes.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(key.size(), 32);
}
