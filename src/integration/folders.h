#pragma once

#include <QString>

// Where Newsvane's files live. The programs sit in one folder (the program
// folder) with the installation files; sys.ini, data/ and tmp/ live in the
// per-installation folder, which is the program folder unless NEWSVANE_HOME
// names another.
namespace newsvane {

QString program_folder();
QString home_folder();
QString sys_ini_path();
// Both are created when missing.
QString tmp_folder();
QString data_folder();
// A file in the program folder's installation files (img/, data/ ...).
QString program_file(const QString& relative);
// An installation file of tmp/ (stylesheet, local pages): the per-installation
// folder's copy when there is one, otherwise the program folder's.
QString tmp_installation_file(const QString& name);

} // namespace newsvane
