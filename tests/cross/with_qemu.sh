#!/usr/bin/env bash
# with_qemu.sh QEMU-ARCH COMMAND...: runs COMMAND while the kernel hands the
# programs of QEMU-ARCH (aarch64, arm) to qemu-user's static emulator, as
# qemu-user-static describes them in /usr/share/binfmts/qemu-QEMU-ARCH. So a
# test under emulation can start the other programs of its build, and a root
# of that architecture runs as a chroot. binfmt_misc is mounted if it is not,
# and the handler is registered for the time of COMMAND only: both are undone
# afterwards, on failure and on interruption too. A handler the machine has
# already registered for that architecture is used and left as it is.
# Exits with COMMAND's status; needs root.
set -euo pipefail

ARCH=$1
shift
BINFMT=/proc/sys/fs/binfmt_misc
DESCRIPTION=/usr/share/binfmts/qemu-$ARCH

fail() {
    echo "with_qemu.sh: $*" >&2
    exit 1
}

((EUID == 0)) || fail "registering qemu-user with the kernel needs root"
[[ -f $DESCRIPTION ]] || fail "no $DESCRIPTION (package qemu-user-static)"

MOUNTED=
NAME=
undo() {
    [[ -z $NAME ]] || echo -1 >"$BINFMT/$NAME" || true
    [[ -z $MOUNTED ]] || umount "$BINFMT" || true
}
trap undo EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [[ ! -e $BINFMT/register ]]; then
    mount -t binfmt_misc binfmt_misc "$BINFMT" || fail "cannot mount binfmt_misc on $BINFMT"
    MOUNTED=1
fi

value() { sed -n "s/^$1 //p" "$DESCRIPTION"; }
# An enabled handler for the same kind of program, as the kernel shows it.
handled() {
    local magic entry
    magic=$(value magic | sed 's/\\x//g')
    for entry in "$BINFMT"/*; do
        [[ $entry != */register && $entry != */status ]] || continue
        [[ $(head -n 1 "$entry") == enabled ]] && grep -qix "magic $magic" "$entry" && return 0
    done
    return 1
}
if ! handled; then
    flags=
    [[ $(value fix_binary) != yes ]] || flags+=F
    [[ $(value preserve) != yes ]] || flags+=P
    [[ $(value credentials) != yes ]] || flags+=C
    NAME=qemu-$ARCH-$$
    echo ":$NAME:M:$(value offset):$(value magic):$(value mask):$(value interpreter):$flags" >"$BINFMT/register" ||
        fail "the kernel refused qemu's handler for $ARCH"
fi

"$@"
