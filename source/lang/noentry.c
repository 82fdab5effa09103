/* A resource library has no code of its own: its entry only says yes. */
int __stdcall TessEnuEntry(void* hinst, unsigned long reason, void* reserved) {
    (void)hinst; (void)reason; (void)reserved;
    return 1;
}
