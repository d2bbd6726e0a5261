// Resource ids shared by the templates and the code. The control ids are the same in every
// language of a dialog.
#pragma once

#define IDI_INSTALLER 101
#define IDB_BANNER 141

// Dialog templates
#define IDD_ERROR 113

// Error page (113)
#define IDC_ERROR_PACKAGE 1000
#define IDC_ERROR_COPY 1001
