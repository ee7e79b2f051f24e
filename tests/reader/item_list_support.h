#pragma once

#include "reader/launcher.h"
#include "reader_fixture.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QStringList>

namespace newsvane::test {

// Records what the reader would open outside itself.
class RecordingLauncher : public Launcher {
  public:
    struct Opened {
        QString address;
        QString caption;
        qint64 at_ms;
    };
    void open_page(const QString& address, const QString& caption) override;
    bool open_mail(const QUrl& mailto) override;

    QList<Opened> pages;
    QList<QUrl> mails;
    bool mail_program = true;
    QElapsedTimer clock;
};

// A reader window with its item list, the launcher recorded.
class ItemListTest : public ReaderTest {
  protected:
    ItemListTest();

    // Stores an item and returns its id; downloaded at the given time (now when invalid).
    int store(int channel_id, const QString& title, const QString& description = {},
              const QString& link = {}, const QDateTime& downloaded = {}, const QString& guid = {});
    // Selects the node and loads it as a click in the tree does.
    void load(int node_id);
    QStringList listed_titles();
    void focus_grid();
    void set_current_row(int row);

    RecordingLauncher launcher;
};

} // namespace newsvane::test
