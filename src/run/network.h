// The network-installation dialogs, opened by the destination page's button "Installation in
// a network": they only record where the user wants shared data placed.
//
// - Dialog 130 (classic mode): each of six groups of data files (NetworkGroup) can be put on
//   another fixed or network drive, optionally with "Do not copy files. They already exist.".
//   The drive mapping of the copy engine acts on the choice.
// - Dialog 140 (modern mode): the common files as a whole can be put into another folder
//   (commonElsewhere, commonFolderChoice, commonNoCopy); finishLayout makes it the common
//   folder.
//
// Reopening a dialog shows the stored choices again.
#pragma once

#include <windows.h>

INT_PTR CALLBACK networkDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
INT_PTR CALLBACK commonFilesDialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l);

// Opens dialog 140 in modern mode, dialog 130 in classic mode, owned by `owner`; returns 0.
int showNetworkDialog(HWND owner);
