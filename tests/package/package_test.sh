#!/usr/bin/env bash
# The installed library and its packages, as their users see them.
#
#   bash package_test.sh linux   BUILD_DIR WORK_DIR VERSION CC
#   bash package_test.sh windows BUILD_DIR WORK_DIR VERSION CC WINE_RUN LLVM_NM
#   bash package_test.sh deb     BUILD_DIR WORK_DIR VERSION CC
#
# linux:   installs the build into WORK_DIR/prefix and, with DESTDIR, into
#          /usr under WORK_DIR/stage; checks what is there and the shared
#          object's exports, and builds the consumer (consumer/) against both
#          installs with pkg-config and with find_package, a host with its own
#          GlobalAlloc, and a program that calls the test controls (which
#          must not link).
# windows: makes the zip (cpack), checks what it holds, the DLL's exports and
#          that it is stripped, and links the consumer through each import
#          library (mingw's and MSVC's) and by LoadLibrary, run under Wine.
# deb:     makes the Debian packages of a build configured for /usr (the
#          linux-package preset), installs them with dpkg -i (as root, or
#          through sudo), builds
#          the consumers against the system, runs the tool, and removes the
#          packages again.
set -euo pipefail
mode=$1 build=$2 work=$3 version=$4 cc=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
build=$(cd "$build" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

# The one line the consumer prints.
expected_consumer="cssfilter $version: versions 900 to 1500; 5 styles: h1 (paragraph) p (paragraph) li (paragraph) em (character) .über (paragraph)"
expect_consumer() { [ "$1" = "$expected_consumer" ] || fail "${2:-the consumer} printed [$1]"; }

# What libcssfilter.so exports, and nothing else: the entry points, the
# version and the host memory functions (the walk of the style block is
# defined in its header).
expected_exports="GetFilterInfo GlobalAlloc GlobalFree GlobalLock GlobalReAlloc GlobalSize GlobalUnlock QM_Export QM_Import cssfilter_version cssfilter_version_string"

# check_shared_object LIBRARY: its dynamic symbols and how it binds them.
check_shared_object() {
  local so=$1 exports
  exports=$(nm -D --defined-only "$so" | awk '$2 != "A" {sub(/@.*/, "", $3); print $3}' | sort | tr '\n' ' ')
  [ "$exports" = "$expected_exports " ] || fail "$so exports [$exports], not [$expected_exports ]"
  readelf -d "$so" | grep -q 'SYMBOLIC' || fail "$so does not bind its own symbols (-Bsymbolic)"
  readelf -d "$so" | grep -q "SONAME.*libcssfilter.so.${version%%.*}\]" || fail "$so has no SONAME libcssfilter.so.${version%%.*}"
}

# build_consumers NAME CMAKE_PREFIX [ENV...]: the consumer through pkg-config
# and through find_package, with the environment given (pkg-config's search
# and sysroot, the run-time library path).
build_consumers() {
  local name=$1 cmake_prefix=$2
  shift 2
  local dir=$work/$name
  mkdir -p "$dir"
  # shellcheck disable=SC2046
  env "$@" bash -c "'$cc' -Wall -Wextra -Werror -std=c99 -pedantic '$here/consumer/consumer.c' \$(pkg-config --cflags --libs cssfilter) -o '$dir/consumer-pc'" ||
    fail "$name: the consumer does not build with pkg-config"
  [ "$(env "$@" pkg-config --modversion cssfilter)" = "$version" ] || fail "$name: pkg-config version"
  expect_consumer "$(env "$@" "$dir/consumer-pc")" "$name: the pkg-config consumer"

  local cmake_args=(-S "$here/consumer" -B "$dir/cmake" -DCMAKE_C_COMPILER="$cc")
  [ -n "$cmake_prefix" ] && cmake_args+=(-DCMAKE_PREFIX_PATH="$cmake_prefix")
  env "$@" cmake "${cmake_args[@]}" >"$dir/cmake.log" 2>&1 || { cat "$dir/cmake.log"; fail "$name: find_package"; }
  env "$@" cmake --build "$dir/cmake" >>"$dir/cmake.log" 2>&1 || { cat "$dir/cmake.log"; fail "$name: the CMake consumer does not build"; }
  expect_consumer "$(env "$@" "$dir/cmake/consumer")" "$name: the CMake consumer"
}

# check_hosts NAME [ENV...]: a host with a GlobalAlloc of its own (exported
# from the program, as -rdynamic does, so that it could take the library's
# place) still gets the library's memory; the test controls do not link.
check_hosts() {
  local name=$1
  shift
  local dir=$work/$name
  mkdir -p "$dir"
  # shellcheck disable=SC2046
  env "$@" bash -c "'$cc' '$here/host_interposition.c' -rdynamic \$(pkg-config --cflags --libs cssfilter) -o '$dir/host'" ||
    fail "$name: the host does not build"
  local out
  out=$(env "$@" "$dir/host") || fail "$name: host with its own GlobalAlloc: $out"
  # shellcheck disable=SC2046
  if env "$@" bash -c "'$cc' '$here/test_control_caller.c' \$(pkg-config --cflags --libs cssfilter) -o '$dir/controls'" \
      >"$dir/controls.log" 2>&1; then
    fail "$name: a program that calls the test controls links against the installed library"
  fi
  grep -q "undefined reference to .cssfilter_fail_global_memory_after" "$dir/controls.log" ||
    fail "$name: the test-control program failed otherwise: $(cat "$dir/controls.log")"
}

if [ "$mode" = linux ]; then
  # 1. An install into a prefix of its own.
  prefix=$work/prefix
  cmake --install "$build" --prefix "$prefix" >"$work/install.log"
  has() { [ -e "$prefix/$1" ] || fail "$1 was not installed; installed: $(cd "$prefix" && find . -type f | sort)"; }
  ! find "$prefix" -name 'test_controls.h' -o -name '*testing*' | grep -q . || fail "a test library or header was installed"
  has include/cssfilter/cssfilter.h
  has include/cssfilter/host_memory.h
  has include/cssfilter/version.h
  libdir=$(dirname "$(find "$prefix" -name 'libcssfilter.so' | head -1)")
  [ -d "$libdir" ] || fail "no libcssfilter.so"
  check_shared_object "$libdir/libcssfilter.so"
  [ -f "$libdir/pkgconfig/cssfilter.pc" ] || fail "no pkg-config file"
  [ -f "$libdir/cmake/cssfilter/cssfilterConfig.cmake" ] || fail "no CMake package"
  grep -qx "prefix=$prefix" "$libdir/pkgconfig/cssfilter.pc" || fail "cssfilter.pc: $(head -1 "$libdir/pkgconfig/cssfilter.pc")"
  run_env=(PKG_CONFIG_PATH="$libdir/pkgconfig" LD_LIBRARY_PATH="$libdir")
  build_consumers prefix "$prefix" "${run_env[@]}"
  check_hosts prefix "${run_env[@]}"

  # The installed tool carries the library's objects (its report runs the
  # import in-process), so it needs no library at run time.
  has bin/cssfilter
  has share/man/man1/cssfilter.1
  has share/bash-completion/completions/cssfilter
  has share/zsh/site-functions/_cssfilter
  has share/fish/vendor_completions.d/cssfilter.fish
  [ "$("$prefix/bin/cssfilter" --version)" = "cssfilter $version" ] || fail "installed tool: $("$prefix/bin/cssfilter" --version)"
  ! readelf -d "$prefix/bin/cssfilter" | grep -q 'NEEDED.*libcssfilter' || fail "the installed tool needs libcssfilter.so"
  ! nm "$prefix/bin/cssfilter" 2>/dev/null | grep -qi 'fail_global_memory\|failGlobalMemory' || fail "the installed tool has the memory test control"
  "$prefix/bin/cssfilter" info >/dev/null || fail "the installed tool does not run"
  # The completion defines itself; the manual page is roff.
  bash -c "source '$prefix/share/bash-completion/completions/cssfilter' && complete -p cssfilter" | grep -q _cssfilter ||
    fail "the bash completion does not register"
  head -1 "$prefix/share/man/man1/cssfilter.1" | grep -q '^\.TH CSSFILTER 1' || fail "the manual page has no title line"

  # 2. /usr, staged under DESTDIR as a package build does: the files say
  # /usr, and a consumer finds them through pkg-config's sysroot and CMake's
  # prefix path.
  stage=$work/stage
  DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install-usr.log"
  pc=$(find "$stage/usr" -name cssfilter.pc)
  [ -n "$pc" ] || fail "no cssfilter.pc under DESTDIR"
  grep -qx "prefix=/usr" "$pc" || fail "$pc: $(head -1 "$pc") (DESTDIR must not be written into it)"
  ! grep -q "$stage" "$pc" || fail "$pc names the staging folder"
  stage_libdir=$(dirname "$(dirname "$pc")")
  build_consumers stage "$stage/usr" PKG_CONFIG_SYSROOT_DIR="$stage" PKG_CONFIG_LIBDIR="$(dirname "$pc")" \
    LD_LIBRARY_PATH="$stage_libdir"
elif [ "$mode" = deb ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  (cd "$build" && cpack -G DEB -B "$work/packages" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
  debs=("$work"/packages/*.deb)
  names=$(for d in "${debs[@]}"; do dpkg-deb -f "$d" Package; done | sort | tr '\n' ' ')
  [ "$names" = "cssfilter libcssfilter-dev libcssfilter${version%%.*} " ] || fail "packages: $names"
  for d in "${debs[@]}"; do
    [ "$(dpkg-deb -f "$d" Version)" = "$version" ] || fail "$d: version $(dpkg-deb -f "$d" Version)"
  done
  runtime=$(ls "$work"/packages/libcssfilter"${version%%.*}"_*.deb)
  runtime_files=$(dpkg-deb -c "$runtime")
  grep -q "/usr/lib/$("$cc" -print-multiarch)/libcssfilter.so.${version%%.*}" <<<"$runtime_files" ||
    fail "the runtime package does not hold the library in the multiarch folder: $runtime_files"
  ! grep -q 'include/\|\.so$' <<<"$runtime_files" || fail "the runtime package holds development files: $runtime_files"

  # Installed for real, removed at the end (also when a check fails).  One
  # installation at a time on a machine.
  exec 9>"${TMPDIR:-/tmp}/cssfilter-package-test.lock"
  flock 9
  trap '"${as_root[@]}" dpkg -P cssfilter libcssfilter-dev "libcssfilter${version%%.*}" >/dev/null 2>&1 || true' EXIT
  "${as_root[@]}" dpkg -i "${debs[@]}" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
  so=$(dpkg -L "libcssfilter${version%%.*}" | grep '/libcssfilter\.so\.[0-9]*$')
  check_shared_object "$so"
  build_consumers system ""
  check_hosts system
  [ "$(cssfilter --version)" = "cssfilter $version" ] || fail "/usr/bin/cssfilter --version: $(cssfilter --version)"
  printf 'h1 { color: #1f3b73; font-size: 18pt }\n' >"$work/sheet.css"
  cssfilter roundtrip "$work/sheet.css" | grep -q 'font-size: 18pt' || fail "the installed tool's roundtrip"
  man -w cssfilter >/dev/null 2>&1 || [ -f /usr/share/man/man1/cssfilter.1.gz ] || [ -f /usr/share/man/man1/cssfilter.1 ] ||
    fail "no manual page"
else
  wine_run=$6 llvm_nm=$7
  (cd "$build" && cpack -G ZIP -B "$work/packages" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
  zip=$work/packages/cssfilter-$version-win64.zip
  [ -f "$zip" ] || fail "no $zip: $(ls "$work/packages")"
  (cd "$work" && unzip -q "$zip")
  prefix=$work/cssfilter-$version-win64
  has() { [ -e "$prefix/$1" ] || fail "$1 is not in the zip; it holds: $(cd "$prefix" && find . -type f | sort)"; }
  for f in bin/cssfilter.dll bin/cssfilter.dll.debug lib/libcssfilter.dll.a lib/cssfilter.lib lib/cssfilter.def \
           include/cssfilter/cssfilter.h include/cssfilter/host_memory.h include/cssfilter/version.h LICENSE; do
    has "$f"
  done
  # The binutils of the cross compiler (x86_64-w64-mingw32-gcc-posix ->
  # x86_64-w64-mingw32-objdump).
  tools=${cc##*/}
  tools=${tools%%gcc*}
  objdump=${tools}objdump
  dll=$prefix/bin/cssfilter.dll
  exports=$("$objdump" -p "$dll" |
            awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/\[/{print $NF} t&&!/\[/{t=0}' | sort | tr '\n' ' ')
  # Exactly the three filter functions.
  [ "$exports" = "GetFilterInfo QM_Export QM_Import " ] ||
    fail "cssfilter.dll exports [$exports]"
  def_exports=$(awk 'f && NF {print $1} /^EXPORTS/{f=1}' "$prefix/lib/cssfilter.def" | sort | tr '\n' ' ')
  [ "$def_exports" = "$exports" ] || fail "cssfilter.def lists [$def_exports], the DLL exports [$exports]"
  ! "$objdump" -p "$dll" | grep -iE 'DLL Name: (libstdc|libgcc|libwinpthread)' ||
    fail "cssfilter.dll depends on the compiler's runtime DLLs"
  ! "$objdump" -h "$dll" | grep -q '\.debug_' || fail "cssfilter.dll is not stripped"
  "$objdump" -h "$dll" | grep -q '\.gnu_debuglink' || fail "cssfilter.dll has no link to its symbols"
  "$objdump" -h "$prefix/bin/cssfilter.dll.debug" | grep -q '\.debug_info' || fail "cssfilter.dll.debug has no debug information"
  # The MSVC import library names the DLL's exports (GNU nm cannot read its
  # short import members).
  lib_imports=$("$llvm_nm" "$prefix/lib/cssfilter.lib" | awk '$3 ~ /^__imp_/ {sub(/^__imp_/, "", $3); print $3}' | sort | tr '\n' ' ')
  [ "$lib_imports" = "$exports" ] || fail "cssfilter.lib imports [$lib_imports], the DLL exports [$exports]"

  cp "$dll" "$work/"
  # Linked through each import library (GNU ld reads Microsoft's format
  # too), mingw's found through the zip's pkg-config file.
  # shellcheck disable=SC2046
  "$cc" -Wall -Wextra -Werror "$here/consumer/consumer.c" \
    $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs cssfilter) \
    -static-libgcc -o "$work/consumer-mingw.exe"
  "$cc" -Wall -Wextra -Werror "$here/consumer/consumer.c" -I"$prefix/include" "$prefix/lib/cssfilter.lib" \
    -static-libgcc -o "$work/consumer-msvc-lib.exe"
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
  expect_consumer "$("$wine_run" consumer-mingw.exe | tr -d '\r')" "the consumer linked with libcssfilter.dll.a"
  expect_consumer "$("$wine_run" consumer-msvc-lib.exe | tr -d '\r')" "the consumer linked with cssfilter.lib"
  [ "$("$wine_run" load.exe | tr -d '\r')" = "versions 900 to 1500" ] || fail "load.exe"
fi
echo "ok: $mode package"
