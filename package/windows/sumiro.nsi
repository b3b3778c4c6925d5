; The Windows installer: a per-user install, no administrator rights, into the user's local
; application data, with an uninstaller registered where Windows' "Installed apps" looks.
;
;   makensis -V2 -DVERSION=1.0.0 -DSTAGE=<folder> -DOUTFILE=<setup.exe> -DEDITIONS=<editions.nsh> \
;       package/windows/sumiro.nsi
;
; VERSION is the release, three numbers; STAGE holds everything to install, laid out as it is
; installed (the programs, their DLLs, platforms\, styles\, the licences...); OUTFILE is the setup
; program to write; EDITIONS is what scripts/windows/stage.sh writes from the build's editions:
; FIRST_PROGRAM, FIRST_ICON, and the macros EDITION_SHORTCUTS, EDITION_SHORTCUTS_REMOVED and
; EDITION_CLIPS_REMOVED. /S installs silently; uninstall.exe /S uninstalls silently.
; makensis works in this script's folder: paths read at build time are relative to it (so are
; relative STAGE and OUTFILE), with forward slashes, which it takes on Linux and Windows alike.

Unicode true
; 64-bit, as the programs are: it runs wherever they do, and needs no 32-bit layer to.
Target amd64-unicode

!macro REQUIRE_DEFINE name
    !ifndef ${name}
        !error "${name} is not defined: makensis -DVERSION=1.0.0 -DSTAGE=... -DOUTFILE=... -DEDITIONS=..."
    !endif
!macroend
!insertmacro REQUIRE_DEFINE VERSION
!insertmacro REQUIRE_DEFINE STAGE
!insertmacro REQUIRE_DEFINE OUTFILE
!insertmacro REQUIRE_DEFINE EDITIONS
; Windows' version resource wants four numbers.
!searchparse /noerrors "${VERSION}" "" VERSION_MAJOR "." VERSION_MINOR "." VERSION_PATCH
!ifndef VERSION_PATCH
    !error "VERSION must be three numbers, such as 1.0.0, not ${VERSION}"
!endif

!define PRODUCT "Sumiro"
!define PUBLISHER "The Sumiro authors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Sumiro"
!define IDENTITY "../../app/identity"
; Each program's shortcut starts it in a folder of its own under the local application data
; ($LOCALAPPDATA\<program>), the folder --cache-folder names on Windows, so its temporary clips
; (temp1.wmv, temp2.wmv) never go to the install folder or the user's documents.
!include /CHARSET=UTF8 "${EDITIONS}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Sumiro"
; An update goes where the last install went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ManifestDPIAware true
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION_MAJOR}.${VERSION_MINOR}.${VERSION_PATCH}.0"
VIFileVersion "${VERSION_MAJOR}.${VERSION_MINOR}.${VERSION_PATCH}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "Sumiro setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

!include MUI2.nsh
!include FileFunc.nsh

!define MUI_ICON "${IDENTITY}/${FIRST_ICON}"
!define MUI_UNICON "${IDENTITY}/${FIRST_ICON}"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the default; Windows' display language picks between them, with no question asked.
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"

Section
    SetShellVarContext current
    ; The uninstaller removes the install folder whole: a folder chosen on the page or given with
    ; /D= gets a "Sumiro" folder of its own inside it, so no folder of the user's is ever it.
    ${GetFileName} "$INSTDIR" $0
    StrCmp $0 "Sumiro" +2
    StrCpy $INSTDIR "$INSTDIR\Sumiro"
    SetOutPath "$INSTDIR"
    File /r "${STAGE}/*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; A shortcut's working folder is the output folder at the time it is made.
    CreateDirectory "$SMPROGRAMS\Sumiro"
    !insertmacro EDITION_SHORTCUTS
    SetOutPath "$INSTDIR"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${FIRST_PROGRAM}.exe",0'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, as Windows reads it.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

!macro REMOVE_CLIPS folder
    Delete "${folder}\temp1.wmv"
    Delete "${folder}\temp2.wmv"
    RMDir "${folder}"
!macroend

Section "Uninstall"
    SetShellVarContext current
    !insertmacro EDITION_SHORTCUTS_REMOVED
    RMDir "$SMPROGRAMS\Sumiro"

    ; The install folder holds only what the installer put there (the uninstaller runs from a
    ; copy elsewhere, so it goes too), and it is always a "Sumiro" folder of its own.
    RMDir /r "$INSTDIR"

    ; The clip folders hold only the programs' temporary clips, a cache the programs make again at
    ; their next start, so they go too: the clips by name, then the folder if that left it empty,
    ; so a folder someone has put anything else in stays, and so does the shared cache folder.
    !insertmacro EDITION_CLIPS_REMOVED

    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
