; The Windows installer: the demo, SDL.dll, the data files, the README and
; the licences, a Start-menu shortcut that starts the
; demo in its folder, an uninstaller and an entry in Apps & features, all
; with the demo's icon. By default it installs for the user who runs it,
; with no administrator rights: into %LOCALAPPDATA%\Programs\Sand demo, the
; entry under HKCU. "For everyone" (the choice page, or /AllUsers on the
; command line) installs into Program Files with the entry under HKLM: the
; installer then starts itself again elevated, which Windows asks the user
; to confirm. Built by the Windows build's `packages` target with makensis,
; given:
;   /DVERSION=x.y.z  /DOUTFILE=<setup.exe>
;   /DINSTALL_LIST=<.nsh file with a File line for each file it installs>
;   /DFILELIST=<.nsh file with a Delete line for each of the staged files>
;   /DICON=<the demo's .ico>  /DPUBLISHER=<who publishes it>
; The 64-bit stub: the default 32-bit one would install into the 32-bit view
; of a 64-bit system (and under 64-bit-only wine installs nothing).
Target amd64-unicode
Unicode true
!include "MUI2.nsh"
!include "nsDialogs.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define NAME "Sand demo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\sanddemo"
; Where the demo writes its messages when its own folder is read-only.
!define MESSAGE_FOLDER "$LOCALAPPDATA\${NAME}"

Name "${NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SetCompressor /SOLID lzma
InstallDir "$LOCALAPPDATA\Programs\${NAME}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEPAGE_TEXT "This installs ${NAME} ${VERSION}: 8192 coloured sand grains falling on the beat of a looping music track.$\r$\n$\r$\nIt installs for you alone and needs no administrator rights, unless you choose to install it for everyone on this computer.$\r$\n$\r$\nClick Next to continue."

Var allUsers ; 1: for everyone, in Program Files, HKLM
Var forMe
Var forEveryone

!insertmacro MUI_PAGE_WELCOME
Page custom chooseUsersPage leaveUsersPage
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} ${VERSION} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!macro useAllUsers
  StrCpy $allUsers 1
  SetShellVarContext all
  StrCpy $INSTDIR "$PROGRAMFILES64\${NAME}"
!macroend

Function .onInit
  StrCpy $allUsers 0
  SetShellVarContext current
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AllUsers" $1
  ${IfNot} ${Errors}
    !insertmacro useAllUsers
  ${EndIf}
FunctionEnd

Function chooseUsersPage
  ; The elevated copy was started for everyone: nothing left to choose.
  ${If} $allUsers == 1
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Choose who it is for" "Install ${NAME} for you alone or for everyone."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 10u 100% 12u "Just for me (no administrator rights needed)"
  Pop $forMe
  ${NSD_CreateRadioButton} 0 30u 100% 12u "For everyone on this computer (asks for administrator rights)"
  Pop $forEveryone
  ${NSD_Check} $forMe
  nsDialogs::Show
FunctionEnd

; For everyone: the rest is done by a copy of the installer that Windows
; starts elevated once the user confirms; this one closes.
Function leaveUsersPage
  ${NSD_GetState} $forEveryone $0
  ${If} $0 == ${BST_CHECKED}
    ExecShell "runas" "$EXEPATH" "/AllUsers"
    Quit
  ${EndIf}
FunctionEnd

Section
  SetRegView 64
  SetOutPath "$INSTDIR"
  !include "${INSTALL_LIST}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ; The shortcuts start the demo in the output path: its own folder.
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\sanddemo.exe" "" "$INSTDIR\sanddemo.exe" 0
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  Call writeUninstallEntry
SectionEnd

; The entry under HKLM for everyone, HKCU for one user (SHCTX follows the
; shell context).
Function writeUninstallEntry
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\sanddemo.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0 ; KB, from GetSize
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
FunctionEnd

; The uninstaller knows which install it is by where it runs from: one in
; Program Files was for everyone, and asks for the rights to remove it.
Function un.onInit
  SetShellVarContext current
  StrLen $1 "$PROGRAMFILES64\"
  StrCpy $0 "$INSTDIR" $1
  ${If} $0 == "$PROGRAMFILES64\"
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetRegView 64
  Delete "$SMPROGRAMS\${NAME}.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; Everything the installer put there, and the message files a run may
  ; have left beside the demo or in this user's message folder; a folder
  ; the viewer filled stays.
  !include "${FILELIST}"
  Delete "$INSTDIR\stdout.txt"
  Delete "$INSTDIR\stderr.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  SetShellVarContext current
  Delete "${MESSAGE_FOLDER}\stdout.txt"
  Delete "${MESSAGE_FOLDER}\stderr.txt"
  RMDir "${MESSAGE_FOLDER}"
  ; A per-user install may have made %LOCALAPPDATA%\Programs: it goes too
  ; when nothing else is installed there.
  ${GetParent} "$INSTDIR" $0
  ${If} $0 == "$LOCALAPPDATA\Programs"
    RMDir "$0"
  ${EndIf}
  ; This uninstaller runs as a copy in a temporary folder of its own
  ; ($TEMP\~nsuA.tmp), which it cannot remove while it runs: a hidden
  ; command removes it once the copy has ended, trying each second for 10 s.
  ; The command starts in $TEMP: a folder that is a process's working
  ; folder cannot be removed, and it would start in the copy's.
  ${GetFileName} "$EXEDIR" $0
  StrCpy $1 $0 4
  ${If} $1 == "~nsu"
  ${AndIf} "$EXEDIR" != "$INSTDIR"
    SetOutPath "$TEMP"
    ExecShell "open" "$SYSDIR\cmd.exe" '/c for /l %i in (1,1,10) do (ping -n 2 127.0.0.1 >nul & rmdir /s /q "$EXEDIR" 2>nul & if not exist "$EXEDIR" exit)' SW_HIDE
  ${EndIf}
SectionEnd
