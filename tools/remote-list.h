/* List-view calls into another process: the item records those messages point at are laid in
   the other process's memory, so the run command's demonstration and the whole-program tests
   can select and read the rows of Tessarin's lists from outside. */
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <string.h>

/* One block of the list's process that holds an item record and its text buffer. */
typedef struct RemoteBlock {
    HANDLE process;
    char* base;
} RemoteBlock;

enum { REMOTE_TEXT_SIZE = 512 };

static inline int remote_open(HWND list, RemoteBlock* block) {
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    block->process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    block->base = NULL;
    if (!block->process) return 0;
    block->base = (char*)VirtualAllocEx(block->process, NULL, sizeof(LVITEMA) + REMOTE_TEXT_SIZE,
                                        MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!block->base) {
        CloseHandle(block->process);
        block->process = NULL;
        return 0;
    }
    return 1;
}

static inline void remote_close(RemoteBlock* block) {
    if (block->base) VirtualFreeEx(block->process, block->base, 0, MEM_RELEASE);
    if (block->process) CloseHandle(block->process);
    block->base = NULL;
    block->process = NULL;
}

/* Sends the list a message whose lParam points at a record of size bytes: the record is copied
   into the list's process first and, when the list answers non-zero, copied back into it. The
   list's answer, or 0 when the record could not be laid there. */
static inline LRESULT remote_send(HWND list, UINT message, WPARAM wParam, void* record, SIZE_T size) {
    RemoteBlock block;
    SIZE_T done = 0;
    LRESULT answer = 0;
    if (!remote_open(list, &block)) return 0;
    if (WriteProcessMemory(block.process, block.base, record, size, &done)) {
        answer = SendMessageA(list, message, wParam, (LPARAM)block.base);
        if (answer && !ReadProcessMemory(block.process, block.base, record, size, &done)) answer = 0;
    }
    remote_close(&block);
    return answer;
}

/* Sets (or clears) the selected and focused state of one row. */
static inline int remote_select_row(HWND list, int row, int select) {
    LVITEMA item;
    memset(&item, 0, sizeof item);
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = select ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    return remote_send(list, LVM_SETITEMSTATE, (WPARAM)row, &item, sizeof item) != 0;
}

/* The text of one cell of the list, into buffer (size bytes); its length, or -1. */
static inline int remote_item_text(HWND list, int row, int column, char* buffer, int size) {
    RemoteBlock block;
    LVITEMA item;
    SIZE_T done = 0;
    int length = -1;
    if (size <= 0 || !remote_open(list, &block)) return -1;
    memset(&item, 0, sizeof item);
    item.iSubItem = column;
    item.pszText = block.base + sizeof(LVITEMA);
    item.cchTextMax = REMOTE_TEXT_SIZE;
    if (WriteProcessMemory(block.process, block.base, &item, sizeof item, &done)) {
        SendMessageA(list, LVM_GETITEMTEXTA, (WPARAM)row, (LPARAM)block.base);
        char text[REMOTE_TEXT_SIZE];
        if (ReadProcessMemory(block.process, block.base + sizeof(LVITEMA), text, sizeof text, &done)) {
            text[REMOTE_TEXT_SIZE - 1] = '\0';
            lstrcpynA(buffer, text, size);
            length = (int)strlen(buffer);
        }
    }
    remote_close(&block);
    return length;
}

/* Selects every row of the list; 1 when each took the selection. */
static inline int remote_select_all(HWND list) {
    int n = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), i, ok = n > 0;
    for (i = 0; i < n; ++i) ok = remote_select_row(list, i, 1) && ok;
    return ok;
}

/* The rectangle of one row in the list's client area (LVIR_BOUNDS); 1 when the list gave it. */
static inline int remote_item_rect(HWND list, int row, RECT* rect) {
    memset(rect, 0, sizeof *rect);
    rect->left = LVIR_BOUNDS;
    return remote_send(list, LVM_GETITEMRECT, (WPARAM)row, rect, sizeof *rect) != 0;
}
