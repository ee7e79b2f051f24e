#include "storage/tmp_cleanup.h"

#include "integration/folders.h"
#include "integration/log.h"

#include <QDir>
#include <QFile>

namespace newsvane {

void clean_tmp_folder() {
    const QDir folder(tmp_folder());
    const QStringList names =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names) {
        if (!name.contains(QLatin1String("tmp2"), Qt::CaseInsensitive) &&
            !name.contains(QLatin1String("tmp3"), Qt::CaseInsensitive))
            continue;
        if (!QFile::remove(folder.filePath(name)))
            qCWarning(lcStorage) << "cannot delete" << name;
    }
}

} // namespace newsvane
