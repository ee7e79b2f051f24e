#pragma once

#include "storage/GlAdoDs.h"
#include "storage/ado_data_module.h"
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
        data = std::make_unique<Tado_data_mod>();
        db = std::make_unique<TGlAdoDs_mod>(*data, QueryModuleRole::reader);
    }
    ~SettingsTest() override {
        db.reset();
        data.reset();
    }

    TempHome home;
    XdgDataHome xdg_data;
    std::unique_ptr<Tado_data_mod> data;
    std::unique_ptr<TGlAdoDs_mod> db;
};

} // namespace newsvane::test
