/*
 * Lets a second start hand its work to the reader already running: the first argument travels in a
 * file in the tmp folder, and a window message follows.
 */
#include "reader/startup.h"

#include "integration/folders.h"
#include "integration/log.h"
#include "integration/processes.h"
#include "integration/window_messages.h"

#include <QDir>
#include <QFile>

namespace newsvane {

bool hand_over_to_running_reader(const QStringList& arguments) {
    if (arguments.isEmpty() || arguments.first().trimmed().isEmpty())
        return false;
    QFile file(QDir(tmp_folder()).filePath(QStringLiteral("adr.tmp")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(arguments.first().toUtf8() + "\r\n");
    else
        qCWarning(lcReader) << "hand-over file not written:" << file.errorString();
    file.close();
    // The message goes out even when the file could not be written; that failure is only logged.
    return send_reader_message(kMsgStartWizard);
}

bool show_running_reader() {
    return send_reader_message(kMsgShowWindow);
}

bool another_reader_runs() {
    return is_exe_running(QString::fromLatin1(kReaderProgram));
}

} // namespace newsvane
