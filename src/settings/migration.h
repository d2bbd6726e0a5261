// Library content of earlier versions that an update renames, moves or removes, so that the
// old content does not survive beside the new. The copy engine runs these operations, by
// their numbers 1 to 14, before it copies an update's files, each on one root folder:
//
//    1 dropOldModelTypes      on dataRoot\Prog\ ,    8 dropOldManuals        on dataRoot\ ,
//    2 createModelToolFolders on dataRoot\Prog\ ,    9 renumberSleeveForm    on dataRoot\ ,
//    3 moveModelTypesToTools  on dataRoot\Prog\ ,   10 moveDialogSettings    on systemFolder,
//    4 dropOldBlocks          on dataRoot\Prog\ ,   11 flattenModelFolders   on dataRoot\Prog,
//    5 dropOldAuxiliaries     on dataRoot\ ,         12 dropOldProgramFiles   on systemFolder,
//    6 dropOldSeamBlocks      on dataRoot\Prog\ ,   13 dropOldLibraryFolders on dataRoot\Prog,
//    7 dropOldShapeBlocks     on dataRoot\Prog\ ,   14 dropOldForms          on dataRoot\Forms.
//
// The Prog folder may lie on another drive than the data root (basic blocks placed on a
// network drive): operation 13 is told the data root as well.
//
// The engine hands the roots over in these forms (11, 13 and 14 without the trailing
// backslash); a root in the other form names the same folder and is treated alike. An empty
// root is no folder and nothing is done.
//
// Nothing is reported and nothing stops an operation: each action is tried in turn, so a
// missing file or folder is simply passed over. Where an old file is to be gone after its
// move (operations 3, 9 and 10), it is deleted when its new name already holds a file (the
// file there wins); when the move fails for any other reason the old file stays where it is,
// so that nothing is lost.
#pragma once

#include <string_view>

void dropOldModelTypes(std::string_view progFolder);
void createModelToolFolders(std::string_view progFolder);
void moveModelTypesToTools(std::string_view progFolder);
void dropOldBlocks(std::string_view progFolder);
void dropOldAuxiliaries(std::string_view dataRoot);
void dropOldSeamBlocks(std::string_view progFolder);
void dropOldShapeBlocks(std::string_view progFolder);
void dropOldManuals(std::string_view dataRoot);
void renumberSleeveForm(std::string_view dataRoot);
void moveDialogSettings(std::string_view systemFolder);
void flattenModelFolders(std::string_view progFolder);
void dropOldProgramFiles(std::string_view systemFolder);
// The help files of the language folders go in the data root's language folders
// (dataRoot\0490\Prog\), wherever the Prog folder itself was put.
void dropOldLibraryFolders(std::string_view progFolder, std::string_view dataRoot);
void dropOldForms(std::string_view formsFolder);

constexpr int kLibraryMigrationCount = 14;
// Runs operation `number` (1 to 14) on its root; other numbers do nothing. The data root is
// what operation 13 clears the language folders' help files in.
void runLibraryMigration(int number, std::string_view root, std::string_view dataRoot);

// The language folders of an installation ("0070" ... "0900"), in the order they are treated.
extern const char* const kLanguageFolders[18];
