/* A host with a global-memory function of its own, under the name the
   library exports (as a host with its own Win32 layer has).  The library's
   calls must still reach the library's functions: the import succeeds, the
   host's function is never called by it, and the block the import returns
   is the library's, which the library's GlobalLock reads. */
#include <stddef.h>
#include <stdio.h>

#include <cssfilter/cssfilter.h>

static int hostCalls;

/* Every allocation of this host fails. */
void *GlobalAlloc(unsigned flags, size_t bytes) {
    (void)flags;
    (void)bytes;
    ++hostCalls;
    return NULL;
}

int main(void) {
    HGLOBAL styles = NULL;
    int status = QM_Import(NULL, NULL, "p { color: red }", &styles, NULL, NULL);
    if (status != 0) {
        printf("QM_Import returned %d\n", status);
        return 1;
    }
    if (hostCalls != 0) {
        printf("the library called the host's GlobalAlloc %d times\n", hostCalls);
        return 1;
    }
    if (GlobalLock(styles) == NULL || GlobalSize(styles) == 0) {
        printf("the returned block cannot be read\n");
        return 1;
    }
    GlobalUnlock(styles);
    GlobalFree(styles);
    printf("the library kept its own memory functions\n");
    return 0;
}
