#!/usr/bin/env bash
# The installed package, as its users see it.
#
#   bash package_test.sh linux   BUILD_DIR WORK_DIR VERSION CC
#   bash package_test.sh windows BUILD_DIR WORK_DIR VERSION CC WINE_RUN
#
# Installs the build into WORK_DIR/prefix, checks what is there, and builds
# the three-line program of the README against it: through pkg-config and
# find_package on Linux; through the import library and by LoadLibrary
# under Wine for the DLL.
set -euo pipefail
mode=$1 build=$2 work=$3 version=$4 cc=$5
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
has() { [ -e "$prefix/$1" ] || fail "$1 was not installed; installed: $(cd "$prefix" && find . -type f | sort)"; }
! find "$prefix" -name 'test_controls.h' | grep -q . || fail "the test controls header was installed"
has include/cssfilter/cssfilter.h
has include/cssfilter/host_memory.h

# The program the README shows.
cat >"$work/hello.c" <<'C'
#include <stdio.h>
#include <cssfilter/cssfilter.h>
int main(void) { FilterInfo info = {sizeof info}; GetFilterInfo(&info); printf("versions %u to %u\n", (unsigned)info.lowestVersion, (unsigned)info.highestVersion); return 0; }
C
expect_versions() { [ "$1" = "versions 900 to 1500" ] || fail "the program printed [$1]"; }

if [ "$mode" = linux ]; then
  libdir=$(dirname "$(find "$prefix" -name 'libcssfilter.so' | head -1)")
  [ -d "$libdir" ] || fail "no libcssfilter.so"
  has bin/cssfilter
  has share/man/man1/cssfilter.1
  has share/bash-completion/completions/cssfilter
  [ -f "$libdir/pkgconfig/cssfilter.pc" ] || fail "no pkg-config file"
  [ -f "$libdir/cmake/cssfilter/cssfilterConfig.cmake" ] || fail "no CMake package"

  # pkg-config, with the prefix found from the file's own place.
  export PKG_CONFIG_PATH=$libdir/pkgconfig
  [ "$(pkg-config --modversion cssfilter)" = "$version" ] || fail "pkg-config version $(pkg-config --modversion cssfilter)"
  # shellcheck disable=SC2046
  "$cc" "$work/hello.c" $(pkg-config --cflags --libs cssfilter) -Wl,-rpath,"$libdir" -o "$work/hello"
  expect_versions "$("$work/hello")"

  # find_package(cssfilter) and the imported target.
  mkdir -p "$work/consumer"
  cp "$work/hello.c" "$work/consumer/"
  cat >"$work/consumer/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(consumer C)
find_package(cssfilter 1.0 REQUIRED)
add_executable(hello hello.c)
target_link_libraries(hello PRIVATE cssfilter::cssfilter)
CMAKE
  cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" >"$work/consumer.log"
  cmake --build "$work/consumer/build" >>"$work/consumer.log"
  expect_versions "$("$work/consumer/build/hello")"

  # The installed tool carries the library's objects (its report runs the
  # import in-process), so it needs no library at run time.
  [ "$("$prefix/bin/cssfilter" --version)" = "cssfilter $version" ] || fail "installed tool: $("$prefix/bin/cssfilter" --version)"
  ! readelf -d "$prefix/bin/cssfilter" | grep -q 'NEEDED.*libcssfilter' || fail "the installed tool needs libcssfilter.so"
  "$prefix/bin/cssfilter" info >/dev/null || fail "the installed tool does not run"
  # The completion defines itself; the manual page is roff.
  bash -c "source '$prefix/share/bash-completion/completions/cssfilter' && complete -p cssfilter" | grep -q _cssfilter ||
    fail "the bash completion does not register"
  head -1 "$prefix/share/man/man1/cssfilter.1" | grep -q '^\.TH CSSFILTER 1' || fail "the manual page has no title line"
else
  wine_run=$6
  has bin/cssfilter.dll
  has lib/cssfilter.def
  has lib/libcssfilter.dll.a
  # Linked through the import library.
  "$cc" "$work/hello.c" -I"$prefix/include" -L"$prefix/lib" -lcssfilter -static-libgcc -o "$work/hello.exe"
  cp "$prefix/bin/cssfilter.dll" "$work/"
  # Loaded at run time, as a host loads a filter.
  cat >"$work/load.c" <<'C'
#include <stdio.h>
#include <windows.h>
#include <cssfilter/cssfilter.h>
typedef void (__stdcall *GetFilterInfoFn)(FilterInfo *);
int main(void) {
  HMODULE dll = LoadLibraryW(L"cssfilter.dll");
  if (!dll) return 2;
  GetFilterInfoFn getInfo = (GetFilterInfoFn)(void (*)(void))GetProcAddress(dll, "GetFilterInfo");
  if (!getInfo || !GetProcAddress(dll, "QM_Import") || !GetProcAddress(dll, "QM_Export")) return 3;
  FilterInfo info = {sizeof info};
  getInfo(&info);
  printf("versions %u to %u\n", (unsigned)info.lowestVersion, (unsigned)info.highestVersion);
  FreeLibrary(dll);
  return 0;
}
C
  "$cc" "$work/load.c" -I"$prefix/include" -static-libgcc -o "$work/load.exe"
  cd "$work"
  export CSSFILTER_WINEPREFIX=${CSSFILTER_WINEPREFIX:-$build/wineprefix}
  expect_versions "$("$wine_run" hello.exe | tr -d '\r')"
  expect_versions "$("$wine_run" load.exe | tr -d '\r')"
fi
echo "ok: $mode package"
