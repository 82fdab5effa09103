// Resource ids of the program and its language libraries. Numbers are fixed by the system.
#pragma once

#define IDS_ACROBAT_READER_EXE 503   // "AcroRd32.exe": the free reader's program file
#define IDS_DEFAULT_NEAR       535   // "8": the near distance when none is set
#define IDS_EXE_EXTENSION      537   // "exe"
#define IDS_EXE_PATTERN        538   // "*.exe"

// Requests: the program's own string table (service names, transport, request formats).
#define IDS_SERVICE_PDFSRV          506   // "pdfsrv"
#define IDS_SERVICE_BILLING         507   // "billing"
#define IDS_SERVICE_VERITYSRV       509   // "veritysrv"
#define IDS_TRANSPORT_TCP           511   // "tcp"
#define IDS_REQ_SERVER_MESSAGE      512   // "5203;"
#define IDS_REQ_DOCUMENT_BYTES      520   // "5151;%s%s;%ld-%ld;;;;;;"
#define IDS_REQ_PAGE_OCCURRENCES    521   // "5305;1;%s;%s;;HTML;;;0;;%s"
#define IDS_REQ_WORD_LIST           522   // "5304;%d;%s;MISC;HTML;;;0;;%s*%s"
#define IDS_REQ_SERVER_VERSION      525   // "5204;"
#define IDS_REQ_COLLECTIONS         527   // "5230;%s;%s;"
#define IDS_REQ_LOGIN               528   // "5223;%s;%s;"
#define IDS_REQ_HIGHLIGHT           539   // "5250;1;%s;%s;MISC;PLAIN;;;0;;%s"
#define IDS_COLLECT_FOLDER          542   // "collect"
#define IDS_REQ_DOCUMENT_OPENED     569   // "5206;%s;%s;%s;%s;"
#define IDS_REQ_DOCUMENT_INFO       573   // "5301;1;%s;%s;MISC;HTML;1;1;4;NumPages;..."
#define IDS_REQ_COLLECTIONS_TITLED  580   // "5270;%s;%s;"

// Requests: messages of the language resource library.
#define IDS_ERR_NO_CONNECTION       5004  // Retry/Cancel: the document server cannot be reached
#define IDS_ERR_NO_HEADER_MEMORY    5029  // %s source file, %d line
#define IDS_ERR_LOCAL_READ          5086  // %s file path
#define IDS_ERR_LOCAL_REQUEST       5087  // %s request text
#define IDS_ERR_LOCAL_OPEN          5088  // %s file path
#define IDS_ERR_COLLECTION_LIST     5090  // the local collection list holds no collection
#define IDS_COLLECTIONS_LEFT_OUT    5097  // %s list path, %d bytes read, %d collections listed
#define IDS_ERR_DRIVE_NOT_READY     5131  // OK/Cancel: the library's drive is not ready
#define IDS_ERR_NO_LIBRARY_FOLDER   5132  // %s RootPath
#define IDS_ERR_NO_REPLY            5135  // Retry/Cancel: no reply within the time-out
// Why a request failed, for the message of the caller that could not go on without its reply.
#define IDS_REQFAIL_TIMEOUT         5136  // no reply within the time-out
#define IDS_REQFAIL_CUT             5143  // the connection ended before the reply was complete
#define IDS_REQFAIL_LENGTH          5145  // the reply was not of the length it announced
#define IDS_REQFAIL_CONNECTION      5146  // no connection, or it failed while sending or reading
#define IDS_REQFAIL_NO_SERVER       5231  // ServerIP or ServerPort is empty
#define IDS_ERR_LIBRARY_PATH_TOO_LONG 5240  // %s the collection list's path
// Windows Sockets errors are shown through the entry whose number is the error code (10000 up).
#define IDS_WSAECONNRESET           10054

// ---------------------------------------------------------------- application shell
// Resources shared by the program and its language libraries.
#define IDD_ABOUTBOX                100
#define IDD_SUPPORT_MAIL            130   // mail form
#define IDD_MAIL_SERVER             131   // SMTP server name
#define IDM_ALWAYS_ON_TOP           110   // system-menu item of the floating tool bar
#define IDR_MAINFRAME               128   // main frame: menu, tool bar, accelerators, icon, program name
#define IDR_TESSARTYPE              132   // PDF document template
#define IDD_COLLECTIONS             151
#define IDD_WORD_LIST               152
#define IDD_OCCURRENCES             153
#define IDD_BROWSER_FORM            155
#define IDR_BROWSERTYPE             158   // browser document template
#define IDD_CONNECTION_PAGE         160
#define IDD_VIEWER_PAGE             161
#define IDD_SEARCH_OPTIONS_PAGE     162
#define IDD_LOGIN                   164
#define IDD_DOCUMENT_INFO           168
#define IDD_DOC_TRANSFER            179
#define IDD_LANGUAGE_PAGE           197
#define IDB_RESULT_ROW              178
#define IDB_SPLASH                  186
#define IDR_TOOLBAR_LARGE           195   // the tool bar while it floats

// Commands.
#define ID_SERVER_MESSAGE           32779
#define ID_CATEGORIES               32780
#define ID_WORD_LIST                32781
#define ID_OCCURRENCES              32782
#define ID_OCCURRENCES_OF_DOCUMENT  32796   // the document window's own occurrences command
#define ID_PREFERENCES              32783
#define ID_OPEN_COLLECTIONS         32784
#define ID_PRINT_RESULTS            32786
#define ID_HELP_CONTENTS            32788
#define ID_DOCUMENT_INFO            32794
#define ID_NEXT_DOCUMENT            32802
#define ID_PREVIOUS_DOCUMENT        32803
#define ID_MAIL_DOCUMENT            32845
#define ID_TOGGLE_MINIMIZE          32846
#define ID_QUERY_LINE_MODE          32849

// Controls.
#define IDC_LOGIN_USER              1022
#define IDC_LOGIN_PASSWORD          1023
#define IDC_PREFERENCES_BUTTON      3
#define IDC_COLLECTION_LIST         1021
#define IDC_SERVER_MESSAGE          1022
#define IDC_TERM1                   1022
#define IDC_TERM2                   1023
#define IDC_TERM3                   1024
#define IDC_TERM4                   1025
#define IDC_OCCURRENCES             1034
#define IDC_OPEN                    1035
#define IDC_STATUS                  1040
#define IDC_LOWER_TEXT              1042
#define IDC_CONNECTOR1              1043
#define IDC_CONNECTOR2              1044
#define IDC_FIELD1                  1045
#define IDC_CONNECTOR3              1046
#define IDC_FIELD2                  1047
#define IDC_FIELD3                  1048
#define IDC_FIELD4                  1049
#define IDC_CLEAR                   1050
#define IDC_CATEGORIES_BUTTON       1051
#define IDC_SEARCH                  1052
#define IDC_RESULTS                 1055
#define IDC_INFO_TITLE              1079
#define IDC_INFO_NUMBER             1080
#define IDC_INFO_REVISION           1081
#define IDC_INFO_PAGES              1082
#define IDC_INFO_KEY                1083
#define IDC_INFO_COLLECTION         1084
#define IDC_INFO_ADDRESS            1085
#define IDC_INFO_ADDRESS_LABEL      1086
#define IDC_INFO_CATEGORIES         1087
#define IDC_SERVER_VERSION          1094
#define IDC_SERVER_LABEL            1113
#define IDC_BUILD_INFO              1121
#define IDC_LOWER_FRAME             1123

// Preferences sheet: connection page.
#define IDC_SOURCE_SERVER           1097  // first radio button of the document source
#define IDC_SOURCE_LOCAL            1102
#define IDC_SERVER_IP               1098
#define IDC_SERVER_PORT             1099
#define IDC_TIMEOUT                 1100
#define IDC_TRANSFER_OPTIONS        1131
#define IDC_ROOT_PATH               1103
#define IDC_BROWSE_ROOT             1104
// Viewer page.
#define IDC_SIZE_DEFAULT            1111  // first radio button of the window size
#define IDC_SIZE_MAXIMIZED          1073
#define IDC_SIZE_CUSTOM             1074
#define IDC_WINDOW_WIDTH            1023
#define IDC_WINDOW_HEIGHT           1024
#define IDC_OPEN_TO                 1071
#define IDC_ZOOM                    1112
#define IDC_VIEW_EXTERNAL           1105  // first radio button of the viewing method
#define IDC_VIEW_HOSTED             1107
#define IDC_HELPER_NAME             1106
#define IDC_BROWSE_HELPER           1108
#define IDC_PLUGIN_LOC              1109
#define IDC_BROWSE_PLUGIN           1110
#define IDC_AUTO_LOOKUP             1147
// Search-options page.
#define IDC_NEAR_DISTANCE           1022
#define IDC_MULTI_WORDS             1069
#define IDC_THESAURUS               1132
#define IDC_OCCUR_ON_TOP            1146
#define IDC_QUERY_LINE_START        1143
#define IDC_HISTORY_SIZE            1144
#define IDC_CLEAR_HISTORY           1145
// Language page.
#define IDC_LANGUAGES               1002
// Document-transfer options.
#define IDC_TRANSFER_COPY           1126  // first radio button of the transfer mode
#define IDC_TRANSFER_IN_PLACE       1127
#define IDC_DOC_ROOT_PATH           1129
#define IDC_BROWSE_DOC_ROOT         1130
#define IDC_HELP_BUTTON             1090
// Mail form and server dialog.
#define IDC_MAIL_SENDER             1000
#define IDC_MAIL_COLLECTION         1001
#define IDC_MAIL_DOCUMENT           1002
#define IDC_MAIL_NUMBER             1139
#define IDC_MAIL_COMMENT            1003
#define IDC_MAIL_TO_SUPPORT         1135  // first radio button of the recipient choice
#define IDC_MAIL_TO_SUBMITTER       1136
#define IDC_MAIL_TO_OTHERS          1137
#define IDC_MAIL_ADDRESSES          1004
#define IDC_MAIL_SUPPORT_ADDRESS    1166
#define IDC_MAIL_SERVER_NAME        1005

// Strings of the program's own table (shown before a language library is loaded).
#define IDS_RESLIB_VERSION_ENGLISH  6000  // %s build, %s required, %s found, %s library, %s language
#define IDS_RESLIB_VERSION_FRENCH   6001
#define IDS_NO_MEMORY_SHORT         6002
#define IDS_RESLIB_PRODUCT          6003  // "Tessarin Documentation Tool"
#define IDS_RESLIB_DESCRIPTION      6004  // "Tessarin Resources"
#define IDS_RESLIB_COMPANY          6005  // "Kelvaro Works"
#define IDS_CHANGE_DRIVE            6006  // %s drive
#define IDS_CHANGE_FOLDER           6007  // %s%s drive and folder
#define IDS_NO_MODULE_PATH          6008
#define IDS_RESLIB_NOT_VERIFIED     6009  // %s language
#define IDS_RESLIB_NOT_LOADED       6010  // %s language

// Strings of the language library.
#define IDS_ALWAYS_ON_TOP           5000
#define IDS_MAIL_UNKNOWN_SERVER     5001  // %s server name
#define IDS_MAIL_USER_LABEL         5005  // "Tessarin user: "
#define IDS_MAIL_COLLECTION_LABEL   5016  // "Collection:"
#define IDS_MAIL_DOCUMENT_LABEL     5020  // "Document:"
#define IDS_MAIL_LANGUAGE_LABEL     5021  // "Language:"
#define IDS_MAIL_COMMENT_LABEL      5022  // "Comment:"
#define IDS_NO_MEMORY_AT            5040  // %s exception text, %s source file, %d line
#define IDS_PLUGIN_DRIVE            5044  // %s drive
#define IDS_PLUGIN_FOLDER           5045  // %s%s drive and folder
#define IDS_PREFERENCES_CAPTION     5057
#define IDS_LOGIN_REFUSED           5058
#define IDS_LOGIN_NOT_CHECKED       5232  // %s why (a request failure message)
#define IDS_UNKNOWN_DATA_SOURCE     5233  // %d DataSrc
#define IDS_NO_SERVER_VERSION       5065
#define IDS_UNEXPECTED_EXCEPTION    5068
#define IDS_NO_SHELL_ALLOCATOR      5076
#define IDS_NO_VERSION_MEMORY       5077  // also the folder browser's missing buffer
#define IDS_BROWSE_ROOT_TITLE       5078
#define IDS_BROWSE_PLUGIN_TITLE     5079
#define IDS_BROWSE_HELPER_TITLE     5080
#define IDS_BROWSE_HELPER_FILTER    5081
#define IDS_NEED_SERVER             5091
#define IDS_NEED_ROOT_PATH          5092
#define IDS_NEED_PLUGIN_FOLDER      5093
#define IDS_NEED_HELPER             5094
#define IDS_CONFIRM_SOURCE_CHANGE   5095  // OK/Cancel
#define IDS_CONFIRM_ROOT_CHANGE     5096  // OK/Cancel
#define IDS_CANNOT_QUIT_SEARCHING   5121  // "Cannot quit Tessarin... Search is in progress."
#define IDS_MAPI_LOGOFF_FAILED      5130  // %u error number
#define IDS_CONFIRM_SERVER_CHANGE   5133  // OK/Cancel
#define IDS_NO_VIEWER_FOR_DOCUMENT  5134
#define IDS_NEED_DOC_ROOT           5137
#define IDS_CONFIRM_DOC_ROOT_CHANGE 5138  // OK/Cancel
#define IDS_MAPI_LOGON_FAILED       5139  // %u error number
#define IDS_MAPI_SEND_FAILED        5140  // %u error number
#define IDS_NO_MAPI                 5141
#define IDS_MAIL_NUMBER_LABEL       5142  // "Number   :"
#define IDS_CONFIRM_RESTART         5148  // OK/Cancel, information icon
#define IDS_RESTART_FAILED          5150
#define IDS_NO_SOCKETS              5153
#define IDS_NO_OLE                  5164
#define IDS_MULTI_WORDS_FIRST       5170  // 5170-5173: how several full-text rows are joined
#define IDS_TIMEOUT_FIRST           5174  // 5174-5178: the five request time-outs
#define IDS_LOGIN_FIELD_REFUSED     5195
#define IDS_MAIL_NO_RECIPIENT       5196
#define IDS_MAIL_REFUSED            5197  // %s the server's reply line
#define IDS_MAIL_BAD_ADDRESS        5198  // %s the address
#define IDS_MAIL_LONG_REPLY         5199
#define IDS_MAIL_NO_SUPPORT         5262  // shown in place of a support address the installation lacks
#define IDS_HELP_NOT_INSTALLED      5263
#define IDS_NO_VIEWER               5203  // no viewer registered or found
#define IDS_NO_MAIN_WINDOW          5235  // the main window cannot be created: the start ends
#define IDS_NO_HILITE               579

// ---------------------------------------------------------------- document viewing
#define IDD_PROGRESS                108
#define IDC_PROGRESS_BAR            1003
#define IDC_PROGRESS_STATUS         1005
#define IDS_PROGRAM_NAME            571   // the progress dialog's default caption

// The program's own table.
#define IDS_HIGHLIGHT_URL           540   // "file:///c|/tessxml.tmp"
#define IDS_HIGHLIGHT_FRAGMENT      541   // "#xml="
#define IDS_HIGHLIGHT_FILE          559   // "c:\tessxml.tmp"
#define IDS_FOLIMARK_FOLDER         568   // "folimark"

// The language library.
#define IDS_CACHE_NOT_CREATED       5083  // %s cache path
#define IDS_CACHE_WRITE_FAILED      5084  // %s cache path
#define IDS_NOT_LINEARISED          5085
#define IDS_COPY_STATUS             5100  // %s document key, %s server address
#define IDS_CANCEL_COPY             5101  // %s document key; Yes/No
#define IDS_COPY_CAPTION            5102
#define IDS_HELPER_NOT_STARTED      5106  // %s viewer program
#define IDS_DOCUMENT_KEY_REFUSED    5117  // %s document key or path
#define IDS_NO_BROWSER_VIEW         5123
#define IDS_PRINT_IN_VIEWER         5124
#define IDS_NO_CACHE_FOLDER         5144
#define IDS_CACHE_FOLDER_REFUSED    5242  // %s the value of Cache: not a full path to a folder below a root
#define IDS_CACHE_FOLDER_TOO_LONG   5243  // %s the value of Cache: longer than a path may be
#define IDS_CACHE_COPY_IS_FOLDER    5244  // %s cache path: a folder has the copy's name
#define IDS_CACHE_FOLDER_LEADS_OUT  5245  // %s cache path: a folder on its way leads out of the cache folder
#define IDS_CACHE_RECORD_BLOCKED    5246  // %s cache path: the record of copies cannot be written anew
#define IDS_CACHE_RECORD_IN_USE     5247  // %s cache path: another program holds the record of copies
#define IDS_DOCUMENT_NO_BYTES       5147  // why: none of the bytes asked for came
#define IDS_DOCUMENT_NOT_READ       5156  // %s document key, %s why (a reason of the requests)
#define IDS_DOCUMENT_KEY_DEVICE     5236  // %s document key, %s the part of it that names a device
#define IDS_DOCUMENT_KEY_CHARACTER  5237  // %s document key: a character no file name holds
#define IDS_BAD_LINEAR_HINT         5238  // %s document key, %s the hint ("/L" or "/E")
#define IDS_DOCUMENT_KEY_UNSENDABLE 5239  // why: the key holds ";" or a control character

// Hosted viewer: the plug-in error texts, in the program's own table (read from "tessarin.exe").
#define IDS_NPERR_GENERIC           5006
#define IDS_NPERR_INVALID_INSTANCE  5007
#define IDS_NPERR_INVALID_FUNCTABLE 5008
#define IDS_NPERR_MODULE_LOAD       5009
#define IDS_NPERR_OUT_OF_MEMORY     5010
#define IDS_NPERR_INVALID_PLUGIN    5011
#define IDS_NPERR_INVALID_PLUGIN_DIR 5012
#define IDS_NPERR_INCOMPATIBLE      5013
#define IDS_NPERR_INVALID_PARAM     5014
#define IDS_NPERR_INVALID_URL       5015
#define IDS_NPERR_NO_DATA           5017
#define IDS_NPERR_NOT_SEEKABLE      5018
#define IDS_NPERR_FILE_NOT_FOUND    5019
#define IDS_NPERR_258               5069
#define IDS_NPERR_259               5023
#define IDS_NPERR_260               5024
#define IDS_NPERR_261               5025
#define IDS_NPERR_262               5026
#define IDS_NPERR_263               5027
#define IDS_NPERR_UNKNOWN           5031
#define IDS_NPERR_NONE              5072
#define IDS_HIGHLIGHT_MIME          544   // "text/plain"
// Hosted viewer: messages of the language library.
#define IDS_NPN_MEMFLUSH            5036
#define IDS_NPN_RELOADPLUGINS       5037
#define IDS_NPN_USER_AGENT          5039
#define IDS_PLUGIN_NOT_FOUND        5046  // %s plug-in folder
#define IDS_PLUGIN_NOT_LOADED       5047  // %s library path
#define IDS_NPN_GETURLNOTIFY        5048
#define IDS_NPN_URL_REFUSED         5049
#define IDS_NPN_POSTURLNOTIFY       5050
#define IDS_NPN_POSTURL             5051
#define IDS_NPN_NEWSTREAM           5052
#define IDS_NPN_WRITE               5053
#define IDS_NPN_DESTROYSTREAM       5054
#define IDS_NPN_GETJAVAPEER         5055
#define IDS_PLUGIN_NO_MEMORY        5070  // %s source file, %d line
#define IDS_PLUGIN_RANGE_STATUS     5089  // %ld first offset, %ld offset behind the range
#define IDS_PLUGIN_HIGHLIGHT_STATUS 5098

// ---------------------------------------------------------------- search and results
// Strings of the language library.
#define IDS_CONNECTOR_AND           552   // the form's connector words
#define IDS_CONNECTOR_OR            553
#define IDS_CONNECTOR_NEAR          554
#define IDS_LABEL_PRODUCT           560   // category labels of the document information
#define IDS_LABEL_FUNCTION          561
#define IDS_LABEL_TYPE              562
#define IDS_PRINT_ROW_TITLE         565   // "%d.\t%s" row number, title
#define IDS_PRINT_ROW_NUMBER        566   // "\t%s [%s]" number, revision
#define IDS_PRINT_DATE              567   // the date's format, "%A, %B %#d, %Y"
#define IDS_PRINT_TITLE             5125
#define IDS_PRINT_HEADING1          5126
#define IDS_PRINT_HEADING2          5127
#define IDS_PRINT_PAGE              5128  // %d page number
#define IDS_COLLECTION_ROW_REFUSED  5056  // %s collection name
#define IDS_NOTHING_FOUND           5059
#define IDS_COLLECTIONS_COUNT       5060  // %d collections
#define IDS_STATUS_SOME_LISTED      5061  // %d rows, %d total, %s collection text
#define IDS_STATUS_ALL_LISTED       5062  // %d total, %s collection text
#define IDS_STATUS_NO_COLLECTIONS   5063
#define IDS_NO_COLLECTION_CHOSEN    5082
#define IDS_SEARCH_BUTTON           5154
#define IDS_STOP_BUTTON             5155
#define IDS_COLUMN_SCORE            5159
#define IDS_COLUMN_NUMBER           5160
#define IDS_COLUMN_REVISION         5161
#define IDS_COLUMN_TITLE            5162
#define IDS_COLUMN_PRODUCT          5163
#define IDS_FIELD_FULL_TEXT         5187  // the form's field words
#define IDS_FIELD_TITLE             5188
#define IDS_FIELD_NUMBER            5189
#define IDS_QUERY_REFUSED           5190  // the terms break the query's parentheses
#define IDS_SEARCH_FAILED           5191  // a request of the search failed
#define IDS_QUERY_NOT_ACCEPTED      5234  // the search service refused the query
#define IDS_COLLECTION_FOLDER_MISSING 5241  // a chosen local collection has no folder in the library
#define IDS_STATUS_SEARCHING        5200
#define IDS_STATUS_ROW              5201  // %d row, %d total
#define IDS_COLUMN_COLLECTION       5205
#define IDS_COLUMN_DESCRIPTION      5206
#define IDS_COLLECTION_LIST_DAMAGED 5207  // no collection of the list could be read
#define IDS_STATUS_LISTED_UNCOUNTED 5208  // %d rows, %s collection text; a count could not be read
#define IDS_STATUS_ROW_UNCOUNTED    5209  // %d row, of a total that could not be read
#define IDS_STATUS_STOPPED          5210  // %s the status of the rows listed before the user's Stop
#define IDS_TOO_MANY_COLLECTIONS    61446 // %d MaxServerCollections
#define HELP_CONTEXT_COLLECTIONS    36

// ---------------------------------------------------------------- query helpers
#define IDD_CATEGORIES              154
#define IDB_OCCURRENCE_PREVIOUS     180
#define IDB_OCCURRENCE_NEXT         181
// The query line of the browser form (its number is this program's own choice).
#define IDC_QUERY_LINE              1053
// Category filter dialog.
#define IDC_CATEGORY_VALUES         1021
#define IDC_CATEGORY_CRITERIA       1022
#define IDC_CATEGORY_COMBO          1032
#define IDC_CATEGORY_ADD            1033
#define IDC_CATEGORY_REMOVE         1034
#define IDC_CATEGORY_CLEAR_ALL      1035
#define IDC_CATEGORY_HELP           1096
// Word list.
#define IDC_INSERT_WORDS            3
#define IDC_WORD_PREFIX             1023
#define IDC_LIST_WORDS              1024
#define IDC_WORD_ROWS               1092
#define IDC_WORD_LIST_HELP          1093
// Search occurrences.
#define IDC_OCCURRENCE_OPEN         1026
#define IDC_OCCURRENCE_GOTO         1027
#define IDC_OCCURRENCE_NUMBER       1088
#define IDC_OCCURRENCE_COLLECTION   1089
#define IDC_OCCURRENCE_HELP         1090
#define IDC_OCCURRENCE_PAGES        1091
#define IDC_OCCURRENCE_COUNT        1092
#define IDC_OCCURRENCE_PREVIOUS     1133
#define IDC_OCCURRENCE_NEXT         1134
// Strings of the language library.
#define IDS_NO_WORDS                5064  // no words found, or the request failed
#define IDS_CATEGORY_VALUE_REFUSED  5066  // %s value
#define IDS_FORM_FULL               5099
#define IDS_NO_VIEWER_PAGE          5103
#define IDS_PAGE_BEYOND_DOCUMENT    5104  // %ld page index from 0, %ld page count
#define IDS_CATEGORY_PRODUCT        5180  // the categories' display names
#define IDS_CATEGORY_FUNCTION       5181
#define IDS_CATEGORY_TYPE           5182
#define IDS_WORD_COLUMN_COUNT       5183
#define IDS_WORD_COLUMN_WORD        5184
#define IDS_OCCURRENCE_COLUMN_PAGE  5185
#define IDS_OCCURRENCE_COLUMN_HITS  5186
