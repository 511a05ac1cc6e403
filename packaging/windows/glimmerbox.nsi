; The Windows installer: the demo screen saver, glimmerbox-pack.exe with the program it packs onto,
; and the README. Per user without administrator rights, for all users when run as an
; administrator (/CurrentUser or /AllUsers on the command line choose). scripts/package.sh runs
;   makensis -DVERSION=x.y.z -DBUILD=<folder with glimmerbox.scr, glimmerbox-demo.scr,
;            glimmerbox-pack.exe> -DREADME=<README.md> -DOUTFILE=<setup.exe> glimmerbox.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; The name "...-setup.exe" would make Windows guess an installer that needs elevation, but the
; manifest's execution level (highestAvailable, set by MultiUser.nsh below) turns that guess off.
!pragma warning disable 9000

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Glimmerbox"
; The demo saver's own settings (its title's key under the saver's registry folder).
!define SETTINGS_PARENT "Software\Glimmerbox"
!define SETTINGS_KEY "${SETTINGS_PARENT}\Glimmerbox Demo"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SAVER "glimmerbox-demo.scr"

Name "Glimmerbox ${VERSION}"
OutFile "${OUTFILE}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Glimmerbox"
VIAddVersionKey /LANG=1033 "FileDescription" "Glimmerbox installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "Glimmerbox"
VIAddVersionKey /LANG=1033 "LegalCopyright" "The Glimmerbox developers"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Glimmerbox"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Glimmerbox Demo screen saver and glimmerbox-pack" SecFiles
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${BUILD}\${SAVER}"
  File "${BUILD}\glimmerbox-pack.exe"
  ; The program glimmerbox-pack.exe packs onto by default: the one beside it.
  File "${BUILD}\glimmerbox.scr"
  ; The README is Markdown, which Windows opens with nothing by default: as text it opens anywhere.
  File "/oname=README.txt" "${README}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Glimmerbox"
  CreateShortcut "$SMPROGRAMS\Glimmerbox\Glimmerbox Demo settings.lnk" "$INSTDIR\${SAVER}" "/c" "$INSTDIR\${SAVER}" 0
  CreateShortcut "$SMPROGRAMS\Glimmerbox\Glimmerbox README.lnk" "$INSTDIR\README.txt"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Glimmerbox ${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "The Glimmerbox developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "https://glimmerbox.org/"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${SAVER},0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Offered, and chosen unless the user unticks it (also in a silent install). The screen saver in use
; before is kept in the uninstall key, so the uninstaller can put it back.
Section "Make the demo the current screen saver" SecCurrent
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 != "$INSTDIR\${SAVER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "PreviousScreenSaver" "$0"
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$INSTDIR\${SAVER}"
SectionEnd

Section "Uninstall"
  ; The screen saver goes back to the one in use before, only when it is still ours.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 == "$INSTDIR\${SAVER}"
    ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "PreviousScreenSaver"
    ${If} $1 == ""
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${Else}
      WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$1"
    ${EndIf}
  ${EndIf}

  Delete "$INSTDIR\${SAVER}"
  Delete "$INSTDIR\glimmerbox-pack.exe"
  Delete "$INSTDIR\glimmerbox.scr"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Glimmerbox\Glimmerbox Demo settings.lnk"
  Delete "$SMPROGRAMS\Glimmerbox\Glimmerbox README.lnk"
  RMDir "$SMPROGRAMS\Glimmerbox"

  ; The demo's settings go with it; other savers' settings stay.
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "${SETTINGS_PARENT}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
