// Which version of Quilno, if any, is installed in the folders of the installation state.
//
// The version recorded in the local settings.ini counts when there is one; otherwise the
// presence of characteristic files in the system and common folders tells the generation.
// Only file-exists queries and one profile read: it runs on every selection change of the
// destination and update-source pages.
#pragma once

// The version code (version times 100: 1230 for 12.30, 2300 for 23.0) of the installation in
// systemFolder / commonFolder / localFolder, or -1 when the system folder holds none. Writes
// nothing.
int inspectInstallation();
