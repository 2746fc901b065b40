#!/usr/bin/env python3
"""Writes the firmware package the program carries: resources/firmware.cfg (the manifest) and
resources/firmware.zip (the library archive). The program ships no real firmware, so the archive is
empty and the manifest's dates and boot loader versions are 0: no device is ever judged outdated
against it, and its early timestamp lets any package a user imports stay installed.

With --package OUT it instead packs a manifest and image files into a firmware package (".bfw") that
can be dropped on the program, every file at the archive's top level:

    make-firmware-package.py --package out.bfw --manifest firmware.cfg IMAGE...

With --simulators OUT it writes a package for the device simulators (tests/devsim): synthetic images
for every kind, dated SIMULATOR_DATE, newer than any firmware the simulators report, so that a
simulated remote, its paired props and a QPOI prop are judged outdated and can be updated by hand.
Each image names its firmware after "DEVSIM-FIRMWARE:"; a simulator that installs it reports that
firmware from then on. These images are no firmware of any real device and must never reach one:

    make-firmware-package.py --simulators /tmp/devsim.bfw
"""
import argparse
import json
import pathlib
import sys
import zipfile

# The keys in the order the program reads them, with the values of the carried placeholder.
PLACEHOLDER = {
    "timestamp": "20000101",
    "kx2firmware": "0",
    "kx2bootloader": "0x0",
    "kx2AppFile": "kx2_slave-app-v",
    "kx2BouperFile": "kx2_slave-bouper-v",
    "kx1firmware": "0",
    "kx1bootloader": "0x0",
    "kx1AppFile": "kx1_slave-app-v",
    "kx1BouperNewFile": "kx1_slave-bouper-newboot-v",
    "kx1BouperOldFile": "kx1_slave-bouper-oldboot-v",
    "kx1CubeFirmware": "0",
    "kx1CubeBootloader": "0x0",
    "kx1CubeAppFile": "kx1-twin_slave-app-v",
    "kx1CubeBouperNewFile": "kx1-twin_slave-bouper-newboot-v",
    "kx1CubeBouperOldFile": "kx1-twin_slave-bouper-oldboot-v",
    "kxQpoiFirmware": "0",
    "qpoiBootloader": "0x0",
    "kxQpoiAppFile": "kx1-qpoi_slave-app-v",
    "kxQpoiBouperNewFile": "kx1-qpoi_slave-bouper-newboot-v",
    "kxQpoiBouperOldFile": "kx1-qpoi_slave-bouper-oldboot-v",
    "remoteFirmware": "0",
    "remoteFile": "ctrl-app-v",
    "qpoiFirmware": "0",
    "qpoiFile": "qua-poi4-",
}

# A fixed date keeps the archive byte for byte the same from run to run.
ENTRY_DATE = (2021, 1, 1, 0, 0, 0)


def write_placeholder(resources):
    text = json.dumps(PLACEHOLDER, indent=2) + "\n"
    (resources / "firmware.cfg").write_text(text, encoding="ascii")
    with zipfile.ZipFile(resources / "firmware.zip", "w"):
        pass


def write_package(out, manifest, images):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for path in [manifest, *images]:
            name = "firmware.cfg" if path == manifest else path.name
            info = zipfile.ZipInfo(name, ENTRY_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o100644 << 16
            archive.writestr(info, path.read_bytes())


# The simulator package's date and QPOI chip version: newer than the simulators' (remote 20210803,
# paired props 20200520, QPOI chip 0.45).
SIMULATOR_DATE = "20261201"
SIMULATOR_QPOI_VERSION = "0.46"


def hex_image(payload, line_end):
    """Intel HEX text of the payload at address 0 in records of 16 bytes, with its end record."""
    lines = []
    for at in range(0, len(payload), 16):
        chunk = payload[at:at + 16]
        record = bytes([len(chunk), at >> 8 & 0xFF, at & 0xFF, 0]) + chunk
        lines.append(":" + (record + bytes([-sum(record) & 0xFF])).hex().upper())
    lines.append(":00000001FF")
    return (line_end.join(lines) + line_end).encode("ascii")


def simulator_payload(version, size):
    mark = ("DEVSIM-FIRMWARE:" + version + ";not a firmware for any real device;").encode("ascii")
    return (mark * (size // len(mark) + 1))[:size]


def write_simulator_package(out):
    d = SIMULATOR_DATE
    tag = "v99r01_" + d[2:]
    manifest = dict(PLACEHOLDER)
    manifest["timestamp"] = d
    for key in ("kx2firmware", "kx1firmware", "kx1CubeFirmware", "kxQpoiFirmware", "remoteFirmware"):
        manifest[key] = d
    for key in ("kx2bootloader", "kx1bootloader", "kx1CubeBootloader", "qpoiBootloader"):
        manifest[key] = "0x2A6A"
    manifest["qpoiFirmware"] = SIMULATOR_QPOI_VERSION
    images = {
        "ctrl-app-" + tag + ".bhex": hex_image(simulator_payload(d, 2048), "\r\n"),
        "qua-poi4-" + SIMULATOR_QPOI_VERSION + ".hex": hex_image(simulator_payload(SIMULATOR_QPOI_VERSION, 2048), "\n"),
        "qua-poi-0.38.hex": hex_image(simulator_payload("0.38", 1024), "\r\n"),
    }
    for key in PLACEHOLDER:
        if key.endswith("File") and key not in ("remoteFile", "qpoiFile"):
            images[manifest[key] + tag[1:] + ".bwc"] = simulator_payload(d, 1000)
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        entries = [("firmware.cfg", (json.dumps(manifest, indent=2) + "\n").encode("ascii"))]
        for name, data in [*entries, *sorted(images.items())]:
            info = zipfile.ZipInfo(name, ENTRY_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o100644 << 16
            archive.writestr(info, data)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--package", type=pathlib.Path, help="write a .bfw package here")
    parser.add_argument("--manifest", type=pathlib.Path, help="the package's firmware.cfg")
    parser.add_argument("--simulators", type=pathlib.Path, help="write the simulators' .bfw package here")
    parser.add_argument("images", nargs="*", type=pathlib.Path)
    args = parser.parse_args()
    if args.simulators:
        write_simulator_package(args.simulators)
    elif args.package:
        if not args.manifest:
            parser.error("--package needs --manifest")
        write_package(args.package, args.manifest, args.images)
    else:
        write_placeholder(pathlib.Path(__file__).resolve().parent.parent / "resources")
    return 0


if __name__ == "__main__":
    sys.exit(main())
