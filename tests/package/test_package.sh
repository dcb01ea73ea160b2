#!/usr/bin/env bash
# The package a site installs, made from this build and checked as scripts/package does.
set -euo pipefail
build="$1"
source "$(dirname "$0")/../../scripts/lib/package.sh"
out="$(mktemp -d /tmp/quillon-package-test.XXXXXX)"
trap 'rm -rf "$out"' EXIT
deb="$(package_build "$build" "$out")"
package_check "$deb" "$(package_version "$build")"
echo "package test passed: $(basename "$deb")"
