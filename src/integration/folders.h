#pragma once

#include <QString>

// Where Newsvane's files live. The programs sit in one folder (the program
// folder) with the installation files, or in bin/ beside share/newsvane when
// installed system-wide; sys.ini, data/ and tmp/ live in the per-installation
// folder: NEWSVANE_HOME, the program folder, or $XDG_DATA_HOME/newsvane when
// the program folder is not writable.
namespace newsvane {

QString program_folder();
QString home_folder();
QString sys_ini_path();
// Both are created when missing.
QString tmp_folder();
QString data_folder();
// A file of the installation files (img/, tmp/, data/ ...): beside the
// programs in an installation folder, in ../share/newsvane when the programs
// were installed system-wide.
QString program_file(const QString& relative);
QString installation_files_folder_for(const QString& programs);
// The per-installation folder: NEWSVANE_HOME when set, otherwise the program
// folder when it is writable, otherwise <data_home>/newsvane
// ($XDG_DATA_HOME/newsvane).
QString choose_home_folder(const QString& env_home, const QString& programs, bool programs_writable,
                           const QString& data_home);
// Creates a per-user installation folder with the default sys.ini of the
// installation files in defaults (kept when there is one already).
void prepare_home_folder(const QString& home, const QString& defaults);
// An installation file of tmp/ (stylesheet, local pages): the per-installation
// folder's copy when there is one, otherwise the program folder's.
QString tmp_installation_file(const QString& name);

} // namespace newsvane
