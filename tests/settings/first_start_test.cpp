#include "integration/desktop_registration.h"
#include "integration/folders.h"
#include "settings/first_start.h"
#include "settings_fixture.h"
#include "storage/counters.h"

#include <QDir>
#include <QFile>

namespace newsvane::test {
namespace {

class FirstStartTest : public SettingsTest {};

// The delivered database has no installation id: drawing it registers the
// feed: handler and the autostart entry; later reads register nothing.
TEST_F(FirstStartTest, DrawingTheInstallationIdRegisters) {
    install_first_start_registration();
    EXPECT_TRUE(should_ask_default_reader());
    const QString id = get_installation_id(*db);
    EXPECT_FALSE(id.trimmed().isEmpty());
    EXPECT_FALSE(should_ask_default_reader());
    EXPECT_TRUE(autostart_exists());

    remove_autostart();
    EXPECT_EQ(get_installation_id(*db), id);
    EXPECT_FALSE(autostart_exists());
    set_installation_registration_hook({});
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
