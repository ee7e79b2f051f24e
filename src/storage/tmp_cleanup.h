#pragma once

#include <QString>

// Start-up clean-up of the shared temporary folder.
namespace newsvane {

// The names the programs give their work files, in any letter case:
// <n>tmp2.xml, <n>tmp3.xml, <n>vertmp2.txt, gugu.tmp, webtmp.tmp and the
// .part files of their second attempts. Nothing else of tmp/ is touched.
bool is_work_file_name(const QString& name);

// Deletes the work files of tmp/ that no program holds locked (downloads of
// earlier runs).
void clean_tmp_folder();

} // namespace newsvane
