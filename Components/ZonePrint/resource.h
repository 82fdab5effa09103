// Resource identifiers of Tesszone32.
#pragma once

// Dialog templates, a bitmap and an icon among the plug-in's resources.
#define IDD_ABOUT                   102
#define IDD_PRINTZONE               110
#define IDB_ZONE                    118
#define IDI_ZONEPRINT               130

// Identifiers of the controls inside the dialogs.
#define IDC_ABOUT_NOTICE            1015
#define IDC_ABOUT_TEXT              1016
#define IDC_ABOUT_BUTTON            1015
#define IDC_PRINT                   1025
#define IDC_ZONE_BOUNDS             1028
#define IDC_PAGES_TO_PRINT          1029
#define IDC_DOCUMENT_TITLE          1030
#define IDC_BOOKMARK_TREE           1037

// String table identifiers. The message numbers in the plug-in's comments are these values: 20 is
// IDS_NO_DOCUMENT_INFO, 23 IDS_OUT_OF_MEMORY, 30 IDS_ILLEGAL_BOUNDS, 42 IDS_UNSPECIFIED_ERROR, 45
// IDS_PARSING_ERROR and 48 IDS_TREE_UNUSABLE. Changing a value changes the text that those throws
// show.
#define IDS_MENU_ITEM_NAME          1
#define IDS_NO_MENU                 3
#define IDS_ABOUT_TEXT              6
#define IDS_NO_WINDOW               5
#define IDS_MENU_ITEM_TITLE         12
#define IDS_NO_DOCUMENT_INFO        20
#define IDS_OUT_OF_MEMORY           23
#define IDS_ZONE_BOUNDS             28
#define IDS_BOOKMARKS_FOUND         29
#define IDS_ILLEGAL_BOUNDS          30
#define IDS_OUT_OF_ORDER            31
#define IDS_CANNOT_INSTALL          33
#define IDS_ABOUT_NOTICE            34
#define IDS_NO_BOOKMARKS            40
#define IDS_PAGES_TO_PRINT          41
#define IDS_UNSPECIFIED_ERROR       42
#define IDS_PARSING_ERROR           45
#define IDS_FINDING_BOOKMARKS       46
#define IDS_TREE_UNUSABLE           48
#define IDS_NO_PAGE                 49
#define IDS_NEXT_HAS_NO_PAGE        50
