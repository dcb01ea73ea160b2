# Builds the station's .deb from a configured build folder and checks it the way a site would
# meet it. Used by scripts/package and by the package test.

# package_build <build dir> <output dir>: the .deb from what the build folder holds; prints its path.
package_build() {
  local build="$1" out="$2"
  mkdir -p "$out"
  (cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; return 1; }
  # CPack leaves its work folder beside the package.
  rm -rf "$out/_CPack_Packages"
  local deb
  deb="$(ls "$out"/quillon-station_*_amd64.deb)"
  echo "$deb"
}

# package_check <deb> <version>: unpacked into a throwaway root, the installed program answers
# --version; the files a site needs are there and the simulator is not; lintian finds no error.
package_check() {
  local deb="$1" version="$2" root status=0
  [ "$(basename "$deb")" = "quillon-station_${version}_amd64.deb" ] || { echo "package: unexpected name $deb" >&2; return 1; }
  root="$(mktemp -d /tmp/quillon-package.XXXXXX)"
  dpkg -x "$deb" "$root"
  for f in usr/bin/quillon-station usr/share/applications/quillon-station.desktop \
           usr/share/icons/hicolor/scalable/apps/quillon-station.svg \
           usr/share/doc/quillon-station/deployment.example.json usr/share/doc/quillon-station/copyright; do
    [ -e "$root/$f" ] || { echo "package: /$f missing" >&2; status=1; }
  done
  if find "$root" -name 'quillon-site-sim*' | grep -q .; then
    echo "package: holds the simulator" >&2; status=1
  fi
  local answer
  answer="$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/quillon-station" --version 2>&1)" || status=1
  [ "$answer" = "quillon-station $version" ] || { echo "package: --version answered \"$answer\"" >&2; status=1; }
  local depends
  depends="$(dpkg-deb -f "$deb" Depends)"
  echo "package: Depends: $depends"
  case "$depends" in *libqt6core6*) ;; *) echo "package: no dependency on Qt found by dpkg-shlibdeps" >&2; status=1 ;; esac
  rm -rf "$root"
  # Errors fail the check; warnings and notes are listed for the release notes.
  lintian --fail-on error --tag-display-limit 0 "$deb" || { echo "package: lintian reports errors" >&2; status=1; }
  return $status
}

# The version the build folder was configured with.
package_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}
