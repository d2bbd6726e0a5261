// Resource ids shared by the templates and the code. A control id means the same in every
// language of a dialog; the same number may mean different things in different dialogs.
#pragma once

#define IDI_INSTALLER 101
#define IDB_BANNER 141

// Dialog templates
#define IDD_ERROR 113
#define IDD_TYPE 118
#define IDD_WELCOME 121
#define IDD_DESTINATION 122
#define IDD_PROGRESS 123
#define IDD_NETWORK 130
#define IDD_FAILURES 135
#define IDD_MODE 136
#define IDD_NETWORK_MODERN 140
#define IDD_LICENSE 142
#define IDD_UPDATE_SOURCE 144

// Controls without an id of their own (labels, the banner)
#define IDC_STATIC_LABEL -1

// Error page (113)
#define IDC_ERROR_PACKAGE 1000
#define IDC_ERROR_COPY 1001

// Welcome page (121)
#define IDC_WELCOME_HEADLINE 1000
#define IDC_WELCOME_VERSION 1001  // holds the placeholder "00.0"
#define IDC_WELCOME_ADVICE 1002
#define IDC_WELCOME_INSTALLER 1105
#define IDC_WELCOME_LANGUAGE 1118  // hidden: language code of the installed application
#define IDC_WELCOME_EDUCATION 1119
#define IDC_MSG_WINDOWS_TOO_OLD 1021
#define IDC_MSG_VERSION_UNDETECTED 1022
#define IDC_MSG_WINDOWS_LIMITED 1024
#define IDC_MSG_UPDATE_WITHOUT_INSTALLATION 1027

// Installation type page (118) and installation mode page (136)
#define IDC_TYPE_COMPLETE 1113
#define IDC_TYPE_UPDATE 1115
#define IDC_TYPE_TRANSFER 1120
#define IDC_MODE_MODERN 1113
#define IDC_MODE_CLASSIC 1115
#define IDC_HELP_BUTTON 1117

// Progress page (123)
#define IDC_PROGRESS_BAR 1006
#define IDC_PROGRESS_FILE 1031
#define IDC_STATUS_COLLECTING 1121
#define IDC_STATUS_UPDATING 1122
#define IDC_STATUS_REMOVING 1123
#define IDC_MSG_INSERT_DISK 1008   // "##" stands for the disk number
#define IDC_MSG_START_COPY 1009
#define IDC_MSG_ABORTED 1010
#define IDC_MSG_OVERWRITE 1012
#define IDC_MSG_COPY_FINISHED 1014
#define IDC_MSG_UPDATE_FINISHED 1015
#define IDC_MSG_SHOW_ERRORS 1016
#define IDC_MSG_DESTINATION_FULL 1020
#define IDC_MSG_RELOCATE 1030      // "#:" stands for the drive

// Destination page (122)
#define IDC_TARGET_LIST 1003
#define IDC_TARGET_PATH 1005
#define IDC_NETWORK_BUTTON 1028
#define IDC_MSG_NO_ADMIN 1109
#define IDC_MSG_VERSION_MISMATCH 1111
#define IDC_MSG_TARGET_UNUSABLE 1126  // hidden: the name gives no usable installation folder
#define IDC_MSG_NO_SPACE 1128  // hidden: "#:" drive, "#N" needed and "#F" free megabytes

// Network installation, classic (130): per data group a check box, a drive list and a
// "do not copy" box
#define IDC_GROUP_MEASUREMENT 1061
#define IDC_GROUP_SHAPES 1062
#define IDC_GROUP_BLOCKS 1063
#define IDC_GROUP_TEXTS 1064
#define IDC_GROUP_PLOTTER 1065
#define IDC_GROUP_SYMBOLS 1066
#define IDC_DRIVE_MEASUREMENT 1003
#define IDC_DRIVE_SHAPES 1004
#define IDC_DRIVE_BLOCKS 1007
#define IDC_DRIVE_TEXTS 1023
#define IDC_DRIVE_PLOTTER 1026
#define IDC_DRIVE_SYMBOLS 1029
#define IDC_NOCOPY_MEASUREMENT 1081
#define IDC_NOCOPY_SHAPES 1082
#define IDC_NOCOPY_BLOCKS 1083
#define IDC_NOCOPY_TEXTS 1084
#define IDC_NOCOPY_PLOTTER 1085
#define IDC_NOCOPY_SYMBOLS 1086

// Network installation, modern (140)
#define IDC_COMMON_ELSEWHERE 1061
#define IDC_COMMON_FOLDER 1005
#define IDC_COMMON_FIND 1028
#define IDC_COMMON_NOCOPY 1081
#define IDC_MSG_COMMON_FOLDER_INVALID 1125  // hidden: the typed folder cannot be a folder

// Failure review (135)
#define IDC_FAILURE_LIST 1102
#define IDC_FAILURE_NO 1032
#define IDC_FAILURE_YES_ALL 1028
#define IDC_HEADER_NAME 1103
#define IDC_HEADER_STATUS 1104
#define IDC_STATUS_EXISTS 1106
#define IDC_STATUS_READ_ONLY 1107
#define IDC_STATUS_NO_ACCESS 1108
#define IDC_STATUS_DRIVE_FULL 1110
#define IDC_STATUS_NOT_COPIED 1112
#define IDC_STATUS_NOT_EXTRACTED 1114
#define IDC_STATUS_STILL_RUNNING 1116

// Licence terms (142)
#define IDC_LICENSE_TEXT 1005

// Update source (144)
#define IDC_SOURCE_LIST 1003
#define IDC_COLLECT_FOLDER 1005
#define IDC_COLLECT_PROGRESS 1006
#define IDC_COLLECT_STATUS 1105
#define IDC_MSG_SOURCE_FOLDER_INVALID 1126  // hidden: the picked installation has no usable folder
#define IDC_MSG_COLLECT_FAILED 1127  // hidden: the picked installation could not be collected
