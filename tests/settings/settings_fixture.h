#pragma once

#include "storage/connections.h"
#include "storage/query_module.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

namespace newsvane::test {

// Points XDG_DATA_HOME into a temporary home while it lives (TempHome
// already does so for XDG_CONFIG_HOME).
class XdgDataHome {
  public:
    explicit XdgDataHome(const TempHome& home) : old_(qgetenv("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.file(QStringLiteral(".local/share"))));
    }
    ~XdgDataHome() {
        if (old_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", old_);
    }

  private:
    QByteArray old_;
};

// A temporary installation with the delivered SQLite database and no sys.ini.
class SettingsTest : public ::testing::Test {
  protected:
    SettingsTest() : xdg_data(home) {
        data = std::make_unique<Connections>();
        db = std::make_unique<QueryModule>(*data, QueryModuleRole::reader);
    }
    ~SettingsTest() override {
        db.reset();
        data.reset();
    }

    TempHome home;
    XdgDataHome xdg_data;
    std::unique_ptr<Connections> data;
    std::unique_ptr<QueryModule> db;
};

} // namespace newsvane::test
