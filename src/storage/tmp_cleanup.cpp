/*
 * Removes leftover download work files from the temporary folder at start-up. clean_tmp_folder
 * opens the folder once as a descriptor and lists its entries. It hands each name that matches
 * is_work_file_name to remove_unless_locked, which deletes it through that descriptor with
 * unlinkat, so every name resolves inside the folder that was opened. A file another process holds
 * under an exclusive flock is kept.
 */
#include "storage/tmp_cleanup.h"

#include "integration/folders.h"
#include "integration/log.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace newsvane {

namespace {

// Removes the file unless a program holds it locked (a download not yet
// parsed). A link of that name goes itself; its target is never touched.
void remove_unless_locked(int folder_fd, const QString& name) {
    const QByteArray encoded = QFile::encodeName(name);
    // O_NOFOLLOW makes the open fail with ELOOP on a symbolic link, and that case unlinks the link
    // itself; O_NONBLOCK keeps the open from waiting on a FIFO.
    const int fd =
        openat(folder_fd, encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            unlinkat(folder_fd, encoded.constData(), 0);
        return;
    }
    // With LOCK_NB a lock held elsewhere makes flock fail at once instead of waiting.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        qCDebug(lcStorage) << "in use, kept:" << name;
    else if (unlinkat(folder_fd, encoded.constData(), 0) != 0)
        qCWarning(lcStorage) << "cannot delete" << name;
    close(fd);
}

} // namespace

bool is_work_file_name(const QString& name) {
    // Example: "3tmp2.xml.part" and "WEBTMP.TMP" match, but "a3tmp2.xml" does not, since only
    // digits may come before the base name.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\d*(tmp2\.xml|tmp3\.xml|vertmp2\.txt|gugu\.tmp|webtmp\.tmp)(\.part)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

void clean_tmp_folder() {
    const QString folder = tmp_folder();
    if (folder.isEmpty())
        return;
    const int folder_fd = open(QFile::encodeName(folder).constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder_fd < 0)
        return;
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names)
        if (is_work_file_name(name))
            remove_unless_locked(folder_fd, name);
    close(folder_fd);
}

} // namespace newsvane
