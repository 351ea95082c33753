#!/usr/bin/env bash
# The unit tests once more, as an ordinary user: CI runs everything else as root, and a test
# that holds only for root (or only for others) must not pass unseen.  As root the tests run
# as `nobody` (made with useradd when the system has none), with a home of their own; the
# directories above the checkout that such a user cannot pass through are opened to others
# (o+x) for the run and closed again.  As an ordinary user they simply run.
#
#   tests/unit/run-as-user.sh [BUILD]      (default build)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-build}" && pwd)
tests=$build/korva_tests
[ -x "$tests" ] || { echo "run-as-user: $tests is missing (make build first)"; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  cd "${TMPDIR:-/tmp}"
  exec "$tests" --gtest_brief=1
fi

user=nobody
id -u "$user" > /dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
uid=$(id -u "$user")
gid=$(id -g "$user")
home=$(mktemp -d)
chown "$uid:$gid" "$home"
opened=()
restore() {
  for d in "${opened[@]}"; do chmod o-x "$d"; done
  rm -rf "$home"
}
trap restore EXIT
for start in "$top" "$build"; do
  d=$start
  while [ "$d" != / ]; do
    if [ -z "$(find "$d" -maxdepth 0 -perm -o+x)" ]; then
      chmod o+x "$d"
      opened+=("$d")
    fi
    d=$(dirname "$d")
  done
done
echo "Running the unit tests as $user (uid $uid)"
cd "$home"
setpriv --reuid="$uid" --regid="$gid" --clear-groups \
  env -i HOME="$home" PATH="$PATH" LC_ALL=C.UTF-8 TMPDIR=/tmp CI="${CI:-}" "$tests" --gtest_brief=1
