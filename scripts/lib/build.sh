# Configure and build with Ninja and ccache: into build/, or into another folder with further CMake
# arguments (the sanitizer build: build-asan/).
#   build_station ROOT [BUILD_DIR [CMAKE_ARG ...]]
build_station() {
  local root="$1" dir="${2:-$1/build}"
  shift; (($# > 0)) && shift
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  # Lets ccache serve files built against the precompiled headers, and builds of other clones of
  # the repository (paths below the root are hashed relative to it).
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  # Room for the normal and the sanitizer build side by side, so neither pushes the other out.
  ccache --max-size=20G >/dev/null
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
