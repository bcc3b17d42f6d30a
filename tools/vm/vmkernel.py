"""tools/vm/vmkernel.py - Debian's kernel for the test VM, unpacked into a cache and never installed.

The package that linux-image-amd64 depends on is fetched with `apt-get download`; only the kernel
image, its config, modules.builtin and the module folders the guest loads from are unpacked. The
compressed bzImage is unpacked once more into the plain ELF vmlinux, which qemu boots directly (the
kernel has a PVH entry), so the guest spends no time decompressing itself.

The cache lives in $MARVIK_VM_CACHE, else $XDG_CACHE_HOME/marvik-vm, else ~/.cache/marvik-vm:
    <cache>/<package>/vmlinux
    <cache>/<package>/lib/modules/<release>/kernel/...
    <cache>/current                        the package name of the kernel runs use
A lock file keeps two preparations (parallel tests) from racing; a finished kernel is marked ready,
with the module folders it holds: a cache made with fewer folders is unpacked again.
"""

import fcntl
import lzma
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
from pathlib import Path

# Module folders unpacked from the package: the HID core and drivers, the USB stack (host controllers,
# usbcore, the gadget side and dummy_hcd), 9p over virtio for sharing the host's userland, configfs for
# USB gadgets, overlayfs for writable layers over shared folders.
MODULE_FOLDERS = (
    "drivers/hid",
    "drivers/usb",
    "drivers/virtio",
    "fs/9p",
    "fs/configfs",
    "fs/fscache",
    "fs/netfs",
    "fs/overlayfs",
    "net/9p",
)


class KernelUnavailable(Exception):
    """The kernel cannot be had on this machine (no apt, no network, an unexpected package)."""


def cache_root():
    if os.environ.get("MARVIK_VM_CACHE"):
        return Path(os.environ["MARVIK_VM_CACHE"])
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return Path(base) / "marvik-vm"


def kernel_package():
    """The versioned image package behind linux-image-amd64, e.g. linux-image-6.1.0-58-amd64."""
    try:
        out = subprocess.run(["apt-cache", "depends", "linux-image-amd64"], check=True,
                             capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        raise KernelUnavailable(f"apt-cache cannot name the kernel package: {error}") from error
    match = re.search(r"Depends:\s*(linux-image-\S+)", out)
    if not match:
        raise KernelUnavailable("linux-image-amd64 depends on no kernel image package")
    return match.group(1)


class Kernel:
    """A prepared kernel: the ELF image to boot and the modules folder of its release."""

    def __init__(self, root):
        self.root = Path(root)
        releases = sorted((self.root / "lib" / "modules").iterdir())
        if len(releases) != 1:
            raise KernelUnavailable(f"{self.root}: expected one module release, found {len(releases)}")
        self.release = releases[0].name
        self.modules = releases[0]
        self.vmlinux = self.root / "vmlinux"

    def module_file(self, name):
        """The .ko of a module (dashes and underscores are the same in module names); None when the
        kernel has it built in or not at all."""
        wanted = name.replace("-", "_")
        for path in self.modules.rglob("*.ko"):
            if path.stem.replace("-", "_") == wanted:
                return path
        return None

    def is_builtin(self, name):
        builtin = self.modules / "modules.builtin"
        if not builtin.exists():
            return False
        wanted = name.replace("-", "_")
        return any(Path(line.strip()).stem.replace("-", "_") == wanted
                   for line in builtin.read_text().splitlines())


def elf_sections(data):
    """{name: bytes} of a 64-bit little-endian ELF file's sections."""
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise ValueError("not a 64-bit little-endian ELF file")
    shoff = int.from_bytes(data[0x28:0x30], "little")
    shentsize = int.from_bytes(data[0x3A:0x3C], "little")
    shnum = int.from_bytes(data[0x3C:0x3E], "little")
    shstrndx = int.from_bytes(data[0x3E:0x40], "little")

    def header(index):
        base = shoff + index * shentsize
        name = int.from_bytes(data[base:base + 4], "little")
        offset = int.from_bytes(data[base + 0x18:base + 0x20], "little")
        size = int.from_bytes(data[base + 0x20:base + 0x28], "little")
        return name, offset, size

    _, names_offset, names_size = header(shstrndx)
    names = data[names_offset:names_offset + names_size]
    sections = {}
    for index in range(shnum):
        name, offset, size = header(index)
        end = names.index(b"\0", name)
        sections[names[name:end].decode()] = data[offset:offset + size]
    return sections


def module_depends(path):
    """The modules a .ko needs loaded first, from its .modinfo section."""
    info = elf_sections(Path(path).read_bytes()).get(".modinfo", b"")
    for entry in info.split(b"\0"):
        if entry.startswith(b"depends="):
            return [name for name in entry[len(b"depends="):].decode().split(",") if name]
    return []


def load_order(kernel, names):
    """The .ko files to insert for the named modules, each after the modules it depends on. Modules
    built into the kernel are left out; a module that is neither is an error."""
    order, seen = [], set()

    def visit(name):
        key = name.replace("-", "_")
        if key in seen:
            return
        seen.add(key)
        path = kernel.module_file(name)
        if path is None:
            if kernel.is_builtin(name):
                return
            raise KernelUnavailable(f"kernel {kernel.release} has no module {name}")
        for dependency in module_depends(path):
            visit(dependency)
        order.append(path)

    for name in names:
        visit(name)
    return order


def extract_vmlinux(bzimage, out):
    """Unpacks the ELF kernel from an xz-compressed bzImage (Debian's kernels are xz)."""
    data = Path(bzimage).read_bytes()
    start = data.find(b"\xfd7zXZ\x00")
    if start < 0:
        raise KernelUnavailable(f"{bzimage}: no xz payload (another compression?)")
    elf = lzma.LZMADecompressor(format=lzma.FORMAT_XZ).decompress(data[start:])
    if elf[:4] != b"\x7fELF":
        raise KernelUnavailable(f"{bzimage}: the payload is not an ELF kernel")
    Path(out).write_bytes(elf)


def wanted_member(name):
    name = name.lstrip("./")
    if re.fullmatch(r"boot/(vmlinuz|config)-.*", name):
        return True
    match = re.fullmatch(r"lib/modules/[^/]+/(.*)", name)
    if not match:
        return False
    rest = match.group(1)
    return rest == "modules.builtin" or any(rest.startswith(f"kernel/{folder}/") for folder in MODULE_FOLDERS)


def unpack(deb, target):
    """Unpacks the wanted members of the package into target."""
    with subprocess.Popen(["dpkg-deb", "--fsys-tarfile", str(deb)], stdout=subprocess.PIPE) as proc:
        with tarfile.open(fileobj=proc.stdout, mode="r|") as archive:
            for member in archive:
                # Only plain files and folders with relative names: the package cannot write
                # elsewhere through links or absolute paths.
                if not (member.isfile() or member.isdir()) or not wanted_member(member.name):
                    continue
                if member.name.startswith("/") or ".." in Path(member.name).parts:
                    continue
                archive.extract(member, target, set_attrs=False)
    if proc.returncode != 0:
        raise KernelUnavailable(f"dpkg-deb could not read {deb}")


def prepare(log=print, refresh=False):
    """Returns the prepared Kernel, fetching and unpacking it first when the cache lacks it.

    Naming the package asks apt, which takes seconds; so a run takes the kernel the cache last
    prepared (<cache>/current), and only refresh (scripts/setup) or an empty cache asks again."""
    root = cache_root()
    current = root / "current"
    if not refresh and current.exists():
        target = root / current.read_text().strip()
        if is_ready(target):
            return Kernel(target)
    package = kernel_package()
    target = root / package
    root.mkdir(parents=True, exist_ok=True)
    with open(root / "lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not is_ready(target):
            fetch(package, root, target, log)
        current.write_text(package + "\n")
    return Kernel(target)


def ready_mark(package):
    return package + "\n" + "".join(f"{folder}\n" for folder in MODULE_FOLDERS)


def is_ready(target):
    """Whether target holds a finished kernel with every module folder of this version."""
    try:
        mark = (target / "ready").read_text().splitlines()
    except OSError:
        return False
    return set(MODULE_FOLDERS) <= set(mark[1:])


def fetch(package, root, target, log):
    log(f"fetching {package} into {target}")
    with tempfile.TemporaryDirectory(dir=root) as work:
        try:
            subprocess.run(["apt-get", "download", "-q", package], cwd=work, check=True,
                           capture_output=True, text=True)
        except OSError as error:
            raise KernelUnavailable(f"apt-get download {package} failed: {error}") from error
        except subprocess.CalledProcessError as error:
            raise KernelUnavailable(f"apt-get download {package} failed: {error.stderr.strip()}") from error
        debs = list(Path(work).glob("*.deb"))
        if len(debs) != 1:
            raise KernelUnavailable(f"apt-get download {package} gave {len(debs)} packages")
        unpacked = Path(work) / "unpacked"
        unpack(debs[0], unpacked)
        images = list((unpacked / "boot").glob("vmlinuz-*"))
        if len(images) != 1:
            raise KernelUnavailable(f"{package} holds {len(images)} kernel images")
        extract_vmlinux(images[0], unpacked / "vmlinux")
        if target.exists():
            shutil.rmtree(target)
        unpacked.rename(target)
    (target / "ready").write_text(ready_mark(package))
