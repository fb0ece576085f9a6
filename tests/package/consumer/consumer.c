/* A program that uses an installed cssfilter as its users do, through the
   public headers only: the version, what the export accepts, and the import
   of a small style sheet whose block it reads and frees.  Built against
   every install and package by package_test.sh (with pkg-config and with
   find_package), natively and, through the import libraries, for Windows. */
#include <stdio.h>
#include <string.h>

#include <cssfilter/cssfilter.h>

int main(void) {
    if (cssfilter_version() != CSSFILTER_VERSION || strcmp(cssfilter_version_string(), CSSFILTER_VERSION_STRING) != 0) {
        printf("headers %s, library %s\n", CSSFILTER_VERSION_STRING, cssfilter_version_string());
        return 1;
    }
    FilterInfo info;
    memset(&info, 0, sizeof info);
    info.size = sizeof info;
    GetFilterInfo(&info);

    static const char css[] = "h1 { font-size: 18pt; color: #1f3b73 }\np, li { margin: 6pt 0 }\n";
    HGLOBAL styles = NULL;
    int status = QM_Import(NULL, NULL, css, &styles, NULL, NULL);
    if (status != CSSFILTER_OK || styles == NULL) {
        printf("import failed: %d\n", status);
        return 1;
    }
    const unsigned char *block = (const unsigned char *)GlobalLock(styles);
    size_t size = GlobalSize(styles);
    if (block == NULL || size < 4) return 1;
    GlobalUnlock(styles);
    if (GlobalFree(styles) != NULL) return 1;

    printf("cssfilter %s: versions %u to %u; the import returned a block\n", cssfilter_version_string(),
           (unsigned)info.lowestVersion, (unsigned)info.highestVersion);
    return 0;
}
