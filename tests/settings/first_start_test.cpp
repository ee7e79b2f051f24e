#include "integration/desktop_registration.h"
#include "integration/folders.h"
#include "settings/first_start.h"
#include "settings_fixture.h"
#include "storage/counters.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace newsvane::test {
namespace {

class FirstStartTest : public SettingsTest {
  protected:
    // Every file below the user's XDG config and data folders.
    QStringList desktop_files() const {
        QStringList files;
        for (const QString& root : {xdg_config_home(), xdg_data_home()}) {
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files.append(QDir(home.path()).relativeFilePath(it.next()));
        }
        files.sort();
        return files;
    }
};

// The first start draws the installation id and asks; "Nie" leaves the
// desktop untouched and the question comes back, "Tak" writes the feed:
// handler alone. Autostart and the browser extension wait for the settings.
TEST_F(FirstStartTest, NothingIsRegisteredBeforeTheAnswerAndYesWritesOnlyTheHandler) {
    EXPECT_FALSE(get_installation_id(*db).trimmed().isEmpty());
    int asked = 0;
    ask_default_reader([&] {
        ++asked;
        return false;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(desktop_files(), QStringList());

    ask_default_reader([&] {
        ++asked;
        return true;
    });
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(desktop_files(), QStringList({QStringLiteral(".config/mimeapps.list"),
                                            QStringLiteral(".local/share/applications/"
                                                           "newsvane.desktop")}));
    EXPECT_FALSE(autostart_exists());
    EXPECT_FALSE(QDir(browser_extension_folder()).exists());

    // Once the reader is the handler, the question is not asked again.
    ask_default_reader([&] { return ++asked > 0; });
    EXPECT_EQ(asked, 2);
}

// The extension installed from the settings dialog is put back at each start.
TEST_F(FirstStartTest, InstalledBrowserExtensionIsRepairedAtStart) {
    ASSERT_TRUE(register_ie_menu());
    const QString manifest =
        QDir(browser_extension_folder()).filePath(QStringLiteral("manifest.json"));
    ASSERT_TRUE(QFile::remove(manifest));
    ask_default_reader([] { return false; });
    EXPECT_TRUE(QFile::exists(manifest));
}

TEST_F(FirstStartTest, BrowserExtensionIsKeptInPlace) {
    EXPECT_TRUE(register_ie_menu());
    const QDir target(browser_extension_folder());
    ASSERT_TRUE(QFile::exists(target.filePath(QStringLiteral("manifest.json"))));
    QFile script(target.filePath(QStringLiteral("background.js")));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QByteArray code = script.readAll();
    EXPECT_TRUE(code.contains("Subskrybuj w Newsvane"));
    EXPECT_TRUE(code.contains("\"feed:\" + info.linkUrl"));
    script.close();

    // Deleted or changed by hand, the files are back after the next start.
    QFile::remove(target.filePath(QStringLiteral("manifest.json")));
    home.write(QStringLiteral(".local/share/newsvane/browser-extension/background.js"), "x");
    EXPECT_TRUE(register_ie_menu());
    EXPECT_TRUE(QFile::exists(target.filePath(QStringLiteral("manifest.json"))));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_EQ(script.readAll(), code);
}

} // namespace
} // namespace newsvane::test
