# Configure and build into build/ with Ninja and ccache.
build_station() {
  local root="$1"
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  # Lets ccache serve files built against the precompiled headers.
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build" --parallel "$(nproc)"
}
