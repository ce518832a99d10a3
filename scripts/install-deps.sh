#!/usr/bin/env bash
# Installs, with apt, whatever the build needs that is missing, and downloads
# the one data file the build embeds. Every download of the set-up happens
# here; the build itself runs offline. Safe to run again: with nothing missing
# it returns at once.
#   scripts/install-deps.sh           what building and running need
#   scripts/install-deps.sh --test    also what the tests need (the test
#                                     framework, the programs they cross-check
#                                     against, python fixture libraries, the
#                                     updater's signing tools, a Vietnamese locale)
#   scripts/install-deps.sh --bench   also what the benchmarks need and compare
#                                     against (an office suite: its headless converter
#                                     and its document window)
#   scripts/install-deps.sh --fuzz    also the fuzzing tool chain
set -euo pipefail

packages=(
  # tool chain
  build-essential cmake ninja-build ccache pkg-config git
  # libraries
  libfmt-dev zlib1g-dev libdeflate-dev libarchive-dev nlohmann-json3-dev libtomlplusplus-dev
  libcurl4-openssl-dev libsodium-dev libicu-dev libpng-dev libjpeg62-turbo-dev
  libfreetype-dev libharfbuzz-dev libcairo2-dev libsdl2-dev libdbus-1-dev
  # Xlib's header: the window's X error handler (the library itself is SDL's)
  libx11-dev
  # GIO: the desktop portal's file dialogs over D-Bus, the trash
  libglib2.0-dev
  # the GPU presenter: Vulkan's headers (the loader is opened at run time, never
  # linked), the loader itself, the shader compiler the build turns GLSL into
  # SPIR-V with, and Mesa's drivers (lavapipe stands in for a GPU without one)
  libvulkan-dev libvulkan1 glslang-tools mesa-vulkan-drivers
  # its second back end, OpenGL ES over EGL (opened at run time too): the
  # headers and Mesa's EGL and GLES (llvmpipe without a GPU)
  libegl-dev libgles-dev libegl-mesa0 libgles2
  # fonts: the embedded interface faces and the document faces pages are set in;
  # the metric-compatible stand-ins for Arial, Helvetica, Times New Roman, Courier
  # New (Liberation), Calibri (Carlito) and Cambria (Caladea), and one face with
  # Han, kana and Hangul (WenQuanYi Micro Hei, about 5 MB installed)
  fonts-inter fonts-dejavu-core fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea
  fonts-wqy-microhei
  # the preset shape fetch below unpacks a package and cleans its file
  python3 unzip
)

test_packages=(
  # the test framework, and a faster linker for the sanitizer build's large
  # test programs (the build uses it wherever it is installed)
  libgtest-dev libgmock-dev lld
  # fixtures, a spreadsheet program to cross-check against, the locales
  python3-docx python3-openpyxl gnumeric locales
  # window tests: a private X server, synthetic input, screenshots, window queries
  xvfb xdotool imagemagick x11-utils
  # the X clipboard read back, and an input method (Vietnamese Telex) composing in the window
  xclip ibus ibus-unikey
  # file dialog tests: a private session bus and a stand-in desktop portal written with GIO's bindings
  dbus-daemon python3-gi gir1.2-glib-2.0
  # saved documents opened by the office suite's headless conversion, and the PDF's text layer;
  # the windowed suite (not Debian's -nogui build, which never maps a window and conflicts
  # with it) so the start-up benchmark can time its first window too
  libreoffice-writer poppler-utils
  # updater tests: a test certificate authority and TLS server, manifests signed with a test key
  openssl libssl-dev minisign
)

with_tests=false
for arg in "$@"; do
  case "$arg" in
    --test) with_tests=true; packages+=("${test_packages[@]}") ;;
    --bench) packages+=(libbenchmark-dev libpugixml-dev libreoffice-writer poppler-utils gnumeric python3-openpyxl) ;;
    --fuzz) packages+=(clang-16 libclang-rt-16-dev) ;;
    *) echo "install-deps: unknown option $arg" >&2; exit 2 ;;
  esac
done

# One query for every package; names dpkg does not know print nothing here.
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Number formatting must not depend on the process locale; the tests prove it
# by running under a Vietnamese locale, which has to exist for that.
if "$with_tests" && ! locale -a 2>/dev/null | grep -qi '^vi_VN\.utf-\?8$'; then
  if ! grep -q '^vi_VN.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'vi_VN.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi

# The preset shape table the drawing library embeds: downloaded here, once,
# so that the build runs offline.
bash "$(dirname "$0")/fetch-preset-shapes.sh"
