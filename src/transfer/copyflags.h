// How one package file treats an existing target: decided per file by the classification of
// the copy rules, changed by the system-data check, copied into the failure list.
#pragma once

struct CopyFlags {
    bool overwrite = true;            // an existing target may be replaced
    bool askBeforeOverwrite = false;  // a system data file: compare with the factory versions,
                                      // and offer a conflict to the user instead of dropping it
    bool backupFirst = false;         // keep numbered backups before writing an existing target
    bool mergeExisting = false;       // an existing target that may not be replaced is merged
};
