/* A program that uses an installed cssfilter as its users do, through the
   public headers only: the version, what the export accepts, and the import
   of a small style sheet whose records it walks, and which it frees.  Built against
   every install and package by package_test.sh (with pkg-config and with
   find_package), natively and, through the import libraries, for Windows. */
#include <stdio.h>
#include <string.h>

#include <cssfilter/cssfilter.h>

/* The headers leave the includer's <windows.h> settings alone. */
#if defined(NOMINMAX) || defined(WIN32_LEAN_AND_MEAN)
#error "cssfilter.h defined NOMINMAX or WIN32_LEAN_AND_MEAN"
#endif

int main(void) {
#if !defined(_WIN32)
    if (cssfilter_version() != CSSFILTER_VERSION || strcmp(cssfilter_version_string(), CSSFILTER_VERSION_STRING) != 0) {
        printf("headers %s, library %s\n", CSSFILTER_VERSION_STRING, cssfilter_version_string());
        return 1;
    }
#endif
    FilterInfo info;
    memset(&info, 0, sizeof info);
    info.size = sizeof info;
    GetFilterInfo(&info);

    /* Windows-1252 text: "\xfc" is u with diaeresis. */
    static const char css[] = "h1 { font-size: 18pt; color: #1f3b73 }\n"
                              "p, li { margin: 6pt 0 }\n"
                              "em { display: inline; font-style: italic }\n"
                              ".\xfc""ber { color: red }\n";
    HGLOBAL styles = NULL;
    int status = QM_Import(NULL, NULL, css, &styles, NULL, NULL);
    if (status != CSSFILTER_OK || styles == NULL) {
        printf("import failed: %d\n", status);
        return 1;
    }
    const void *block = GlobalLock(styles);
    size_t size = GlobalSize(styles);
    int32_t count = cssfilter_block_record_count(block, size);
    printf("cssfilter %s: versions %u to %u; %d styles:", CSSFILTER_VERSION_STRING, (unsigned)info.lowestVersion,
           (unsigned)info.highestVersion, (int)count);
    CssFilterRecord record;
    memset(&record, 0, sizeof record);
    int step;
    while ((step = cssfilter_next_record(block, size, &record)) == 1) {
        char name[64];
        cssfilter_record_name(&record, name, sizeof name);
        int kind = cssfilter_record_kind(&record);
        printf(" %s (%s)", name,
               kind == CSSFILTER_PARAGRAPH_STYLE   ? "paragraph"
               : kind == CSSFILTER_CHARACTER_STYLE ? "character"
                                                   : "other");
    }
    printf("\n");
    GlobalUnlock(styles);
    if (step != 0 || record.number != (uint32_t)count || GlobalFree(styles) != NULL) return 1;
    return 0;
}
