#pragma once

// Start-up clean-up of the shared temporary folder.
namespace newsvane {

// Deletes every file of tmp/ whose name contains "tmp2" or "tmp3" in any
// letter case (downloads of earlier runs); files in use are left.
void clean_tmp_folder();

} // namespace newsvane
