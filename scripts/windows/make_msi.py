#!/usr/bin/env python3
"""Builds sorune's Windows Installer package from the package stage (the
folder `cmake --install` fills), so that every shipped file is in it without
a list to keep:

    make_msi.py STAGE VERSION ICON OUT.msi

STAGE is the folder holding sorune.exe; VERSION the project's version
(major.minor.patch); ICON the program's .ico, shown in Apps & features.
Needs wixl and msibuild (Debian packages wixl and msitools).

The package installs for the current user only, without administrator
rights, into %LOCALAPPDATA%\\Programs\\sorune, and puts "rovuzu" into the
Start menu. A newer package replaces an older one: the UpgradeCode stays,
the ProductCode is new in every build, and the old version is removed as a
whole before the new one is installed. Uninstalling also removes the two
shortcuts sorune's own setup makes ("rovuzu.lnk" on the desktop,
"sorune見張り.lnk" in the Startup folder). The data folder
%USERPROFILE%\\sorune is none of the installer's business and stays.

wixl 0.101 knows only part of WiX 3, so three things are done afterwards
on the database with msibuild: its code page (wixl stores the names in the
code page of its own locale and leaves the database's unset, which Windows
would read in the system's code page), the RemoveFile rows for the
shortcuts in other folders, and the summary's language.
"""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import uuid
from xml.sax.saxutils import quoteattr

# Never change: Windows Installer knows the versions of one program by it.
UPGRADE_CODE = "6F0D1B42-7C1E-4E55-9A43-2B8E5D3C9A17"
# The components' GUIDs derive from their folders, so a folder keeps its
# component from version to version.
COMPONENT_NAMESPACE = uuid.UUID("0b7f6c1e-3d5a-4f7e-8c2b-9e1a4d6f5c30")
MANUFACTURER = "sorune 開発チーム"
# Components of a per-user install keep their key path in the user's
# registry hive: a file in the profile cannot be one.
REGISTRY_KEY = r"Software\sorune\Installer"
# Windows Installer has no UTF-8 database code page; 932 (Shift_JIS as
# Windows has it) holds every Japanese name the program ships, and Windows
# converts from it whatever the system's own code page is.
CODEPAGE = 932
LANGUAGE = "1041"
# The shortcuts sorune's setup makes, removed with the program.
SETUP_SHORTCUTS = [("DesktopShortcut", "DesktopFolder", "rovuzu.lnk"),
                   ("StartupShortcut", "StartupFolder", "sorune見張り.lnk")]


def ident(prefix, text):
    """A database identifier for `text` (letters and digits, 17 long)."""
    return prefix + hashlib.sha1(text.encode("utf-8")).hexdigest()[:16].upper()


def is_short(name):
    base, ext = os.path.splitext(name)
    return bool(re.fullmatch(r"[A-Za-z0-9_\-]{1,8}", base) and re.fullmatch(r"(\.[A-Za-z0-9_\-]{1,3})?", ext))


def msi_name(name, taken):
    """The "short|long" form Windows Installer wants for a name that is not
    an 8.3 name itself; the short name is unique among `taken` (one folder)
    and keeps the extension."""
    if name.encode("cp932", errors="replace").decode("cp932") != name:
        raise SystemExit(f"{name}: not in code page {CODEPAGE}, which the package stores its names in")
    if is_short(name):
        taken.add(name.upper())
        return name
    ext = re.sub(r"[^A-Za-z0-9_]", "", os.path.splitext(name)[1][1:])[:3].upper()
    digest = hashlib.sha1(name.encode("utf-8")).hexdigest().upper()
    for i in range(len(digest) - 7):
        short = digest[i:i + 8] + ("." + ext if ext else "")
        if short not in taken:
            taken.add(short)
            return f"{short}|{name}"
    raise SystemExit(f"no unique short name for {name}")


class Source:
    """The WiX source, built line by line."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.lines = []
        self.components = []

    def add(self, depth, text):
        self.lines.append("  " * depth + text)

    def path(self, p):
        # wixl 0.101 looks files up relative to its working folder only.
        return quoteattr(os.path.relpath(os.path.abspath(p), self.workdir))

    def component(self, depth, key, directory):
        comp_id = ident("c", key)
        guid = str(uuid.uuid5(COMPONENT_NAMESPACE, key)).upper()
        self.components.append(comp_id)
        self.add(depth, f'<Component Id="{comp_id}" Guid="{guid}">')
        self.add(depth + 1, f'<RegistryValue Root="HKCU" Key="{REGISTRY_KEY}" Name={quoteattr(key)} '
                 'Type="integer" Value="1" KeyPath="yes"/>')
        # wixl removes the component's own folder: each folder has one.
        self.add(depth + 1, f'<RemoveFolder Id="{ident("r", key)}" On="uninstall"/>')
        return comp_id

    def folder(self, stage, rel, depth):
        """One component with the files of stage/rel, then a Directory for
        each sub-folder."""
        path = os.path.join(stage, rel)
        entries = sorted(os.listdir(path))
        taken = set()
        self.component(depth, "folder:" + rel.replace(os.sep, "/"), rel)
        for name in entries:
            if os.path.isfile(os.path.join(path, name)):
                file_rel = os.path.join(rel, name)
                self.add(depth + 1, f'<File Id="{ident("f", file_rel)}" Name={quoteattr(msi_name(name, taken))} '
                         f'Source={self.path(os.path.join(stage, file_rel))}/>')
        self.add(depth, "</Component>")
        for name in entries:
            sub = os.path.join(rel, name)
            if os.path.isdir(os.path.join(stage, sub)):
                self.add(depth, f'<Directory Id="{ident("d", sub)}" Name={quoteattr(msi_name(name, taken))}>')
                self.folder(stage, sub, depth + 1)
                self.add(depth, "</Directory>")


def wix_source(stage, version, icon, workdir):
    s = Source(workdir)
    s.add(0, '<?xml version="1.0" encoding="utf-8"?>')
    s.add(0, '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">')
    s.add(1, f'<Product Id="*" Name="sorune" Version="{version}" Manufacturer="{MANUFACTURER}" '
          f'UpgradeCode="{UPGRADE_CODE}" Language="{LANGUAGE}" Codepage="{CODEPAGE}">')
    # InstallScope perUser: no ALLUSERS, and the summary says that no
    # administrator rights are needed.
    s.add(2, f'<Package Description="sorune {version}" Comments="歯科医院の予約チェック" '
          f'Manufacturer="{MANUFACTURER}" InstallerVersion="500" Compressed="yes" '
          f'InstallScope="perUser" SummaryCodepage="{CODEPAGE}"/>')
    s.add(2, '<Media Id="1" Cabinet="sorune.cab" EmbedCab="yes"/>')
    s.add(2, '<MajorUpgrade DowngradeErrorMessage="より新しい版の sorune が入っています。"/>')
    s.add(2, f'<Icon Id="sorune.ico" SourceFile={s.path(icon)}/>')
    s.add(2, '<Property Id="ARPPRODUCTICON" Value="sorune.ico"/>')
    s.add(2, '<Property Id="ARPNOMODIFY" Value="1"/>')
    s.add(2, '<Property Id="ARPNOREPAIR" Value="1"/>')
    s.add(2, '<Property Id="ARPCOMMENTS" Value="歯科医院の予約一覧をチェックし、空き枠を知らせます。"/>')
    s.add(2, '<Directory Id="TARGETDIR" Name="SourceDir">')
    s.add(3, '<Directory Id="LocalAppDataFolder">')
    s.add(4, '<Directory Id="ProgramsFolder" Name="Programs">')
    s.add(5, '<Directory Id="INSTALLDIR" Name="sorune">')
    s.folder(stage, "", 6)
    s.add(5, "</Directory>")
    s.add(4, "</Directory>")
    s.add(3, "</Directory>")
    s.add(3, '<Directory Id="ProgramMenuFolder"/>')
    s.add(3, '<Directory Id="DesktopFolder"/>')
    s.add(3, '<Directory Id="StartupFolder"/>')
    s.add(2, "</Directory>")
    # The Start-menu entry; with no icon of its own it shows sorune.exe's.
    s.add(2, '<DirectoryRef Id="ProgramMenuFolder">')
    s.add(3, f'<Component Id="StartMenu" Guid="{str(uuid.uuid5(COMPONENT_NAMESPACE, "start menu")).upper()}">')
    s.components.append("StartMenu")
    s.add(4, '<Shortcut Id="StartMenuShortcut" Name="rovuzu" Description="予約一覧をチェックします" '
          'Target="[INSTALLDIR]sorune.exe" WorkingDirectory="INSTALLDIR"/>')
    s.add(4, f'<RegistryValue Root="HKCU" Key="{REGISTRY_KEY}" Name="start menu" Type="integer" Value="1" KeyPath="yes"/>')
    s.add(3, "</Component>")
    s.add(2, "</DirectoryRef>")
    s.add(2, '<Feature Id="Program" Title="sorune" Level="1">')
    for comp in s.components:
        s.add(3, f'<ComponentRef Id="{comp}"/>')
    s.add(2, "</Feature>")
    s.add(1, "</Product>")
    s.add(0, "</Wix>")
    return "\n".join(s.lines) + "\n"


def sql_text(value):
    return "'" + value.replace("'", "''") + "'"


def after_wixl_queries():
    taken = set()
    queries = []
    for key, folder, name in SETUP_SHORTCUTS:
        queries.append("INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `FileName`, `DirProperty`, `InstallMode`) "
                       f"VALUES ({sql_text(key)}, 'StartMenu', {sql_text(msi_name(name, taken))}, "
                       f"{sql_text(folder)}, 2)")
    return queries


def run(cmd, cwd, env):
    done = subprocess.run(cmd, cwd=cwd, env=env, capture_output=True, text=True)
    # msitools print warnings on success too; only the status counts.
    if done.returncode != 0:
        raise SystemExit(f"{' '.join(cmd)} failed ({done.returncode}):\n{done.stdout}{done.stderr}")


def main(argv):
    if len(argv) != 5:
        raise SystemExit("usage: make_msi.py STAGE VERSION ICON OUT.msi")
    _, stage, version, icon, out = argv
    if not os.path.isfile(os.path.join(stage, "sorune.exe")):
        raise SystemExit(f"{stage}: no sorune.exe, not a package stage")
    if not re.fullmatch(r"\d+\.\d+\.\d+", version):
        raise SystemExit(f"{version}: not a version of the form major.minor.patch")
    for tool in ("wixl", "msibuild"):
        if shutil.which(tool) is None:
            raise SystemExit(f"{tool} not found: scripts/install-windows-deps.sh installs it")
    # libmsi converts the names with the code page of WINDOWS_LANGUAGE (by
    # default of the locale, whose code page cannot hold them).
    env = dict(os.environ, WINDOWS_LANGUAGE="ja")
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "sorune.wxs"), "w", encoding="utf-8") as f:
            f.write(wix_source(stage, version, icon, work))
        with open(os.path.join(work, "_ForceCodepage.idt"), "w", encoding="ascii", newline="") as f:
            f.write(f"\r\n\r\n{CODEPAGE}\t_ForceCodepage\r\n")
        run(["wixl", "--arch", "x64", "-o", "sorune.msi", "sorune.wxs"], work, env)
        # The summary again, for the Japanese language wixl leaves out of its
        # template ("x64;1033"); the package code must be new in every package.
        package_code = "{" + str(uuid.uuid4()).upper() + "}"
        run(["msibuild", "sorune.msi", "-s", f"sorune {version}", MANUFACTURER, f"x64;{LANGUAGE}", package_code],
            work, env)
        cmd = ["msibuild", "sorune.msi", "-i", "_ForceCodepage.idt"]
        for query in after_wixl_queries():
            cmd += ["-q", query]
        run(cmd, work, env)
        os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
        shutil.move(os.path.join(work, "sorune.msi"), out)


if __name__ == "__main__":
    main(sys.argv)
