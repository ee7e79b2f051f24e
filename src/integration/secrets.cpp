/*
 * Seals and opens secret text with libsodium's secretbox under a per-user key file kept in the
 * config folder. protect and unprotect each get the key through user_key, which initialises
 * libsodium, reads the key file and creates it when it cannot be read. The sealed form is
 * kProtectedPrefix followed by the base64 of the nonce, the MAC and the ciphertext, so unprotect
 * can split it again without any other stored data.
 */
#include "integration/secrets.h"

#include "integration/log.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace newsvane {

namespace {

using Key = QByteArray;

// XDG_CONFIG_HOME wins when set and non-empty; otherwise ~/.config is used. Either way the
// newsvane subfolder is appended.
QString config_folder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(base).filePath(QStringLiteral("newsvane"));
}

std::optional<Key> read_key(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const Key key = f.readAll();
    // A file of any other length, an empty one included, is refused. create_key's exclusive open
    // then fails on the existing file and re-reads it, so such a file makes every seal and open
    // give an empty result for as long as it stays.
    if (key.size() != crypto_secretbox_KEYBYTES)
        return std::nullopt;
    return key;
}

// Creates the key file exclusively with mode 0600; when another process won
// the race, its key is read instead.
std::optional<Key> create_key(const QString& path) {
    // The result of mkpath is not checked: a folder that cannot be made lets the open below fail,
    // and the call falls back to read_key.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL lets only one creator succeed, and O_NOFOLLOW refuses a symbolic link at the path.
    // The mode gives read and write to the owner alone.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return read_key(path);
    Key key(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(key.data(), key.size());
    const bool written = ::write(fd, key.constData(), key.size()) == key.size();
    ::close(fd);
    // A short write is removed so that a later call creates a fresh key instead of meeting a file
    // of the wrong size.
    if (!written) {
        qCWarning(lcIntegration) << "cannot write the secret key file";
        QFile::remove(path);
        return std::nullopt;
    }
    return key;
}

std::optional<Key> user_key() {
    // Runs on every use: sodium_init returns 1 once libsodium is already initialised, and only a
    // negative value means failure.
    if (sodium_init() < 0)
        return std::nullopt;
    const QString path = secret_key_path();
    if (auto key = read_key(path))
        return key;
    return create_key(path);
}

} // namespace

QString secret_key_path() {
    return QDir(config_folder()).filePath(QStringLiteral("secret.key"));
}

bool is_protected(const QString& stored) {
    return stored.startsWith(QLatin1String(kProtectedPrefix));
}

QString protect(const QString& text) {
    if (text.isEmpty())
        return {};
    const auto key = user_key();
    if (!key)
        return {};
    const QByteArray plain = text.toUtf8();
    // Example: a 5-byte UTF-8 text needs 24 nonce bytes, 16 MAC bytes and 5 ciphertext bytes, 45
    // in all.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()), plain.size(),
                          out, reinterpret_cast<const unsigned char*>(key->constData()));
    return QLatin1String(kProtectedPrefix) + QString::fromLatin1(sealed.toBase64());
}

QString unprotect(const QString& stored) {
    if (!is_protected(stored))
        return stored;
    // sizeof counts the terminating zero, hence the minus one. Bad base64 gives an empty array,
    // which the header check then refuses.
    const QByteArray sealed =
        QByteArray::fromBase64(stored.mid(int(sizeof kProtectedPrefix) - 1).toLatin1(),
                               QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype header = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    const auto key = user_key();
    if (!key || sealed.size() < header)
        return {};
    QByteArray plain(sealed.size() - header, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
    // The length passed covers the MAC and the ciphertext. A non-zero result, from another key or
    // altered bytes, gives an empty text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   in + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES, in,
                                   reinterpret_cast<const unsigned char*>(key->constData())) != 0)
        return {};
    return QString::fromUtf8(plain);
}

} // namespace newsvane
