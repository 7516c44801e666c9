#!/usr/bin/env python3
"""What is published beside a Windows release, made from the files it
publishes:

    release.py FOLDER VERSION DATE URL ZIP INSTALLER FLASH GENTLE

writes into FOLDER (where ZIP and INSTALLER are):
  SHA256SUMS                  their SHA-256, as sha256sum writes them (and
                              as `sha256sum -c SHA256SUMS` checks them there)
  winget/manifests/m/Morventil/Morventil/VERSION/
    Morventil.Morventil.yaml                the version manifest
    Morventil.Morventil.installer.yaml      the installer, both scopes
    Morventil.Morventil.locale.en-US.yaml   the default locale
                              Windows Package Manager's manifests, schema
                              1.6.0, laid out as its community repository
                              keeps them
  scoop/morventil.json        a Scoop manifest for the zip

URL is the web folder the release's files are published in; FLASH and
GENTLE the flash figures of the full effect and of the gentle view, as
they read after "flashes". The winget
manifests are YAML of block mappings and sequences with every scalar a
double-quoted JSON string, which is YAML too."""
import hashlib
import json
import os
import sys

IDENTIFIER = "Morventil.Morventil"
PUBLISHER = "The Morventil authors"
SCHEMA = "1.6.0"
SHORT = "A colour animation of 1991 for a PC with a VGA, on an emulated VGA, and its screensaver"


def description(flash, gentle):
    return (
        "Morventil (1991) is a full-screen colour animation for a PC with a VGA adapter: a tunnel of "
        "21 nested frames and three lines of text, set in motion by rewriting the colour table as fast "
        "as the palette writes go. This is the program on an emulated VGA, and a screensaver.\n"
        f"WARNING: the picture flashes {flash}, far above the limit of 3 flashes a second that WCAG "
        "2.3.1 sets to protect people with photosensitive epilepsy. The Start menu's entry opens a "
        "screen with this warning first, where G chooses the gentle view (it flashes "
        f"{gentle}), and the screensaver shows the gentle view unless its settings say otherwise."
    )


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as source:
        for block in iter(lambda: source.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def scalar(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    return json.dumps(value, ensure_ascii=False)


def yaml_lines(value, indent=""):
    """A mapping's lines: its scalars after their keys, its mappings and
    sequences below them, a sequence's mappings after "- "."""
    lines = []
    for key, item in value.items():
        if isinstance(item, dict):
            lines.append(f"{indent}{key}:")
            lines += yaml_lines(item, indent + "  ")
        elif isinstance(item, list):
            lines.append(f"{indent}{key}:")
            for element in item:
                if isinstance(element, dict):
                    inner = yaml_lines(element, indent + "  ")
                    lines.append(f"{indent}- {inner[0].lstrip()}")
                    lines += inner[1:]
                else:
                    lines.append(f"{indent}- {scalar(element)}")
        else:
            lines.append(f"{indent}{key}: {scalar(item)}")
    return lines


def write_yaml(path, kind, value):
    header = f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{kind}.{SCHEMA}.schema.json\n\n"
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(header + "\n".join(yaml_lines(value)) + "\n")


def main():
    folder, version, date, url, zip_name, installer_name, flash, gentle = sys.argv[1:]
    url = url.rstrip("/")
    hashes = {name: sha256(os.path.join(folder, name)) for name in (zip_name, installer_name)}
    with open(os.path.join(folder, "SHA256SUMS"), "w", newline="\n") as out:
        for name in sorted(hashes):
            out.write(f"{hashes[name]}  {name}\n")

    common = {"PackageIdentifier": IDENTIFIER, "PackageVersion": version}
    where = os.path.join(folder, "winget", "manifests", "m", "Morventil", "Morventil", version)
    os.makedirs(where, exist_ok=True)
    write_yaml(os.path.join(where, f"{IDENTIFIER}.yaml"), "version",
               {**common, "DefaultLocale": "en-US", "ManifestType": "version", "ManifestVersion": SCHEMA})
    # One installer for both scopes: its own switch chooses the mode, and
    # the mode of an install there already is the one it keeps.
    installer = {"Architecture": "x64", "InstallerUrl": f"{url}/{installer_name}",
                 "InstallerSha256": hashes[installer_name].upper()}
    write_yaml(os.path.join(where, f"{IDENTIFIER}.installer.yaml"), "installer", {
        **common,
        "InstallerType": "nullsoft",
        "InstallModes": ["interactive", "silent", "silentWithProgress"],
        "UpgradeBehavior": "install",
        "ReleaseDate": date,
        "Installers": [
            {**installer, "Scope": scope, "InstallerSwitches": {"Silent": "/S", "SilentWithProgress": "/S",
                                                                "Custom": switch}}
            for scope, switch in (("user", "/CurrentUser"), ("machine", "/AllUsers"))
        ],
        "ManifestType": "installer",
        "ManifestVersion": SCHEMA,
    })
    write_yaml(os.path.join(where, f"{IDENTIFIER}.locale.en-US.yaml"), "defaultLocale", {
        **common,
        "PackageLocale": "en-US",
        "Publisher": PUBLISHER,
        "PackageName": "Morventil",
        "License": "MIT",
        "Copyright": f"Copyright (c) 2026 {PUBLISHER}",
        "ShortDescription": SHORT,
        "Description": description(flash, gentle),
        "Tags": ["animation", "demo", "screensaver", "vga", "retro"],
        "ManifestType": "defaultLocale",
        "ManifestVersion": SCHEMA,
    })

    os.makedirs(os.path.join(folder, "scoop"), exist_ok=True)
    top = zip_name[: -len(".zip")]
    scoop = {
        "version": version,
        "description": SHORT,
        "homepage": url,
        "license": "MIT",
        "notes": f"WARNING: the picture flashes {flash}, far above the limit of WCAG 2.3.1. The shortcut "
                 "opens the warning first; morventil --gentle shows the gentle view.",
        "architecture": {"64bit": {"url": f"{url}/{zip_name}", "hash": hashes[zip_name]}},
        "extract_dir": top,
        "bin": "morventil.exe",
        "shortcuts": [["morventil.exe", "Morventil", "--start-screen"]],
    }
    with open(os.path.join(folder, "scoop", "morventil.json"), "w", encoding="utf-8", newline="\n") as out:
        json.dump(scoop, out, indent=4, ensure_ascii=False)
        out.write("\n")


if __name__ == "__main__":
    main()
