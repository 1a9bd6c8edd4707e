#!/usr/bin/env bash
# Builds the 32-bit wine root under .deps/wine32 (called by tools/setup.sh; safe to run again):
# Debian's i386 wine32 with its i386 dependencies, unpacked into a folder, so that 32-bit Windows
# programs (the product Quillet.mfx among them) run here under qemu-i386 with the host's
# wineserver64. Nothing outside the checkout changes: apt runs with its own state and cache
# folders, no package is installed on the machine, no binfmt entry is registered.
#
# What the root needs beyond the packages' files:
#  - usr/lib/wine/wine, the loader wine runs again for every new process, becomes a script that
#    runs the real loader (wine.real) through qemu-i386 with the root as its library prefix;
#  - zlib1.dll, which Debian's 32-bit user32 loads and of which the root has no copy wine takes
#    as its own: the mingw one from the packages, marked as a wine builtin DLL;
#  - the library of qemu mends (qemu_i386_mends.c), preloaded by the root's i386 loader.
# The root is rebuilt when this script or the mends change (the stamp holds their checksum).
set -euo pipefail
cd "$(dirname "$0")/../.."
here=tools/wine32
base="$PWD/.deps/wine32"
root="$base/root"
stamp="$base/root.stamp"
want="$(cat "$here/make-root.sh" "$here/qemu_i386_mends.c" | sha256sum | cut -d' ' -f1)"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && [ -x "$root/usr/lib/wine/wine.real" ]; then
  echo "wine32 root: up to date ($root)"
  exit 0
fi
start=$SECONDS

# apt with a private state and cache and i386 as its only architecture: an empty status file
# makes it fetch every dependency, and nothing of the machine's own apt state is read or written.
apt_dir="$base/apt"
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/state/status"
apt_options=(
  -o "Dir::State=$apt_dir/state" -o "Dir::State::status=$apt_dir/state/status"
  -o "Dir::Cache=$apt_dir/cache" -o "APT::Architecture=i386" -o "APT::Architectures::=i386"
  -o "APT::Install-Recommends=0" -o "Debug::NoLocking=1" -q
)
apt-get "${apt_options[@]}" update >/dev/null
apt-get "${apt_options[@]}" install -y --download-only wine32 >/dev/null

# Debian 12's layout: /bin, /sbin and /lib are links into /usr, and the packages' files are
# unpacked through them (tar keeps the links instead of replacing them with folders).
rm -rf "$root"
mkdir -p "$root/usr/bin" "$root/usr/sbin" "$root/usr/lib" "$root/etc"
ln -s usr/bin "$root/bin"
ln -s usr/sbin "$root/sbin"
ln -s usr/lib "$root/lib"
count=0
for deb in "$apt_dir/cache/archives/"*.deb; do
  dpkg-deb --fsys-tarfile "$deb" | tar -x --keep-directory-symlink -C "$root" -f -
  count=$((count + 1))
done
rm -f "$apt_dir/cache/archives/"*.deb

# The loader: qemu runs the real one. WINELOADERNOEXEC keeps it from starting wine's preloader,
# which would need the kernel to run a 32-bit program; -0 keeps the name wine was started by.
mv "$root/usr/lib/wine/wine" "$root/usr/lib/wine/wine.real"
cat >"$root/usr/lib/wine/wine" <<'LOADER'
#!/bin/sh
# Runs wine's 32-bit loader through qemu-i386 (written by tools/wine32/make-root.sh).
root="$(cd "$(dirname "$0")/../../.." && pwd)"
WINELOADERNOEXEC=1 exec qemu-i386 -L "$root" -0 "$0" "$root/usr/lib/wine/wine.real" "$@"
LOADER
chmod +x "$root/usr/lib/wine/wine"

# zlib1.dll as a builtin: wine loads a DLL from its own folders only when the DOS stub area
# (offset 0x40) carries its marker, "Wine builtin DLL" with its terminating zero.
python3 - "$root/usr/i686-w64-mingw32/lib/zlib1.dll" "$root/usr/lib/i386-linux-gnu/wine/i386-windows/zlib1.dll" <<'MARK'
import struct, sys
image = bytearray(open(sys.argv[1], "rb").read())
marker = b"Wine builtin DLL\0"
if struct.unpack_from("<I", image, 0x3C)[0] < 0x40 + len(marker):
    sys.exit("zlib1.dll: its PE header starts inside the marker's place")
image[0x40:0x40 + len(marker)] = marker
open(sys.argv[2], "wb").write(image)
MARK

# The qemu mends, preloaded by the root's loader only (qemu reads etc/ld.so.preload in the root).
mends=usr/lib/i386-linux-gnu/libquillet-qemu-mends.so
gcc -m32 -O2 -Wall -Wextra -Werror -shared -fPIC -fno-stack-protector -nostartfiles \
  -o "$root/$mends" "$here/qemu_i386_mends.c"
echo "/$mends" >"$root/etc/ld.so.preload"
# No package of the set brings etc/ld.so.conf (libc-bin's), which names the folders to cache.
echo 'include /etc/ld.so.conf.d/*.conf' >"$root/etc/ld.so.conf"
ldconfig -r "$root"

echo "$want" >"$stamp"
echo "wine32 root: $count packages unpacked, $(du -sm "$root" | cut -f1) MB, $((SECONDS - start)) s ($root)"
