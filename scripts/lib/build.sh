# Configure and build with Ninja and ccache: into build/, or into another folder with further CMake
# arguments (the sanitizer build: build-asan/). With CI set, a compiler warning fails the build: the
# build's output is searched for them, so the compile flags (and ccache's keys) are the same with and
# without CI, and a developer who runs the suite both ways rebuilds nothing.
#   build_station ROOT [BUILD_DIR [CMAKE_ARG ...]]
build_station() {
  local root="$1" dir="${2:-$1/build}"
  shift; (($# > 0)) && shift
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  # Lets ccache serve builds of other clones of the repository (paths below the root are hashed
  # relative to it).
  export CCACHE_SLOPPINESS="time_macros,include_file_mtime,include_file_ctime"
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  # Room for the normal and the sanitizer build side by side, so neither pushes the other out.
  ccache --max-size=20G >/dev/null
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  local log
  log="$(mktemp)"
  # ccache replays a cached compile's warnings, so a fresh build shows every warning there is.
  local status=0
  if cmake --build "$dir" --parallel "$(nproc)" 2>&1 | tee "$log"; ((PIPESTATUS[0] != 0)); then
    status=1
  fi
  if ((status == 0)) && [ -n "${CI:-}" ] && grep -q ': warning:' "$log"; then
    echo "build: warnings are errors in CI:" >&2
    grep ': warning:' "$log" | sort -u >&2
    status=1
  fi
  rm -f "$log"
  return $status
}
