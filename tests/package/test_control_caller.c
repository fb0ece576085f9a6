/* A program that reaches for the library's test controls.  Against an
   installed library it must not link: they exist only in the test build. */
#include <cssfilter/cssfilter.h>

void cssfilter_fail_global_memory_after(int n);

int main(void) {
    cssfilter_fail_global_memory_after(0);
    HGLOBAL styles = NULL;
    return QM_Import(NULL, NULL, "p { color: red }", &styles, NULL, NULL);
}
