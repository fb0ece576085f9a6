/* Reads cssfilter.dll's version resource through the version API, as a host
   or Explorer does, and checks it against the project version. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

/* Returns 1 on failure and 0 on success, so main can add the results up. A null expected accepts
   any text that is not empty. */
static int check(const wchar_t *key, const char *expected, const void *block) {
  wchar_t path[128];
  void *value = NULL;
  UINT length = 0;
  char text[256];
  swprintf(path, 128, L"\\StringFileInfo\\040904B0\\%ls", key);
  if (!VerQueryValueW(block, path, &value, &length) || length == 0) {
    printf("FAIL: no %ls\n", key);
    return 1;
  }
  /* The length of -1 converts the terminator too, so text can go straight to strcmp. */
  WideCharToMultiByte(CP_UTF8, 0, value, -1, text, sizeof text, NULL, NULL);
  if (expected != NULL ? strcmp(text, expected) != 0 : text[0] == 0) {
    printf("FAIL: %ls is \"%s\"\n", key, text);
    return 1;
  }
  printf("%ls: %s\n", key, text);
  return 0;
}

int main(void) {
  /* VerQueryValueW hands out pointers into this buffer, so it must outlive every query and nothing
     is freed separately. */
  static char block[8192];
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(L"cssfilter.dll", &handle);
  if (size == 0 || size > sizeof block || !GetFileVersionInfoW(L"cssfilter.dll", 0, size, block)) {
    printf("FAIL: cssfilter.dll has no version resource\n");
    return 1;
  }
  VS_FIXEDFILEINFO *fixed = NULL;
  UINT length = 0;
  if (!VerQueryValueW(block, L"\\", (void **)&fixed, &length) || length < sizeof *fixed) {
    printf("FAIL: no fixed version information\n");
    return 1;
  }
  char numbers[64];
  /* Each DWORD packs two 16-bit numbers: 0x00010002 and 0x00030000 give "1.2.3". The fourth
     number, the low word of dwFileVersionLS, is left out of the text. */
  snprintf(numbers, sizeof numbers, "%lu.%lu.%lu", (unsigned long)HIWORD(fixed->dwFileVersionMS),
           (unsigned long)LOWORD(fixed->dwFileVersionMS), (unsigned long)HIWORD(fixed->dwFileVersionLS));
  int failures = 0;
  /* Comparing whole DWORDs also covers the fourth number, which the text lacks. */
  if (strcmp(numbers, CSSFILTER_VERSION) != 0 || fixed->dwProductVersionMS != fixed->dwFileVersionMS ||
      fixed->dwProductVersionLS != fixed->dwFileVersionLS || fixed->dwFileType != VFT_DLL) {
    printf("FAIL: fixed file version %s, type %lu\n", numbers, (unsigned long)fixed->dwFileType);
    ++failures;
  }
  /* Failures are counted rather than returned at once, so one run reports each bad string. */
  failures += check(L"FileVersion", CSSFILTER_VERSION, block);
  failures += check(L"ProductVersion", CSSFILTER_VERSION, block);
  failures += check(L"FileDescription", NULL, block);
  failures += check(L"LegalCopyright", NULL, block);
  failures += check(L"OriginalFilename", "cssfilter.dll", block);
  return failures == 0 ? 0 : 1;
}
