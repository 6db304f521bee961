# fresh-system.sh, sourced by the fresh-install scripts: a new minimal Debian 12 system to install
# packages in. `fresh_system NAME BASE SYSTEM` makes BASE with debootstrap when missing (NAME in
# its messages), copies it to SYSTEM with the host's resolv.conf and an empty /root/package;
# `fresh_system_mount` mounts /proc and /dev there; `cleanup` unmounts them.
fresh_system() {
  local name=$1 base=$2
  system=$3
  if [ ! -x "$base/bin/bash" ]; then
    command -v debootstrap > /dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap > /dev/null
    echo "$name: making a minimal Debian 12 system in $base" >&2
    debootstrap --variant=minbase bookworm "$base" > "$base.log" 2>&1 ||
      { echo "$name: debootstrap failed, see $base.log" >&2; exit 2; }
  fi
  cleanup
  rm -rf "$system"
  cp -a "$base" "$system"
  cp /etc/resolv.conf "$system/etc/"
  mkdir -p "$system/root/package"
}
cleanup() { umount -R "$system/dev" "$system/proc" 2>/dev/null; }
fresh_system_mount() {
  mount -t proc proc "$system/proc"
  mount --rbind /dev "$system/dev"
  trap 'cleanup; exit 130' INT TERM
}
