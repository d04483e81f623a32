; The Windows installer: a per-user install without an administrator prompt, pages in
; Simplified Chinese, a Start-menu shortcut, a desktop shortcut on request, and an entry in
; the system's list of programs whose uninstaller removes exactly what was installed.
;
; Built by scripts/dist.sh, which passes:
;   VERSION      the project version (x.y.z)
;   STAGE        the folder with the files to install (the zip's top folder)
;   FILES        an include with the File and Delete lines and the program list
;   OUTFILE      the installer to write
;   ICON         the program's icon
;   ESTIMATED_KB the installed size in KiB, for the list of programs
;   SIGN         optional: a command that signs the file given as its argument in place
; Silent use: setup.exe /S [/D=C:\some folder] and uninstall.exe /S.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh

; The product as the user sees it; the program's own version resource says the same.
!define PRODUCT "青梧QZLN网高品质音乐下载"
!define PUBLISHER "青梧QZLN网"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QZLN"
!define SHORTCUT "${PRODUCT}.lnk"
; The class of the program's main window: a running program has one.
!define WINDOW_CLASS "QzlnMainWindow"
; How long a silent install or uninstall waits for a running program to end.
!define SILENT_WAIT_SECONDS 20

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\QZLN"
; Installing again goes where the last install went (upgrade in place).
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"

!ifdef SIGN
    !finalize '"${SIGN}" "%1"'
    !uninstfinalize '"${SIGN}" "%1"'
!endif

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\qzln.exe"
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "版权所有 ${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"

; PROGRAMS (a macro that applies another to each program file) comes from the build.
!include /CHARSET=UTF8 "${FILES}"
!macro INSTALL_FILE NAME
    File "${STAGE}/${NAME}"
!macroend
!macro UNINSTALL_FILE NAME
    Delete "$INSTDIR\${NAME}"
!macroend

; A program file is in use while it runs: its main window is open, or Windows refuses to open
; the file for writing. The user closes it and retries, or cancels; a silent run waits a while.
!macro IS_IN_USE_CHECK NAME
    ${If} $0 == 0
    ${AndIf} ${FileExists} "$INSTDIR\${NAME}"
        ClearErrors
        FileOpen $1 "$INSTDIR\${NAME}" a
        ${If} ${Errors}
            StrCpy $0 1
        ${Else}
            FileClose $1
        ${EndIf}
    ${EndIf}
!macroend

!macro WAIT_WHILE_RUNNING UN CANCEL_TEXT
Function ${UN}WaitWhileRunning
    StrCpy $2 0
    ${Do}
        FindWindow $0 "${WINDOW_CLASS}"
        ${If} $0 != 0
            StrCpy $0 1
        ${EndIf}
        !insertmacro PROGRAMS IS_IN_USE_CHECK
        ${If} $0 == 0
            Return
        ${EndIf}
        ${If} ${Silent}
            ${If} $2 >= ${SILENT_WAIT_SECONDS}
                DetailPrint "${PRODUCT} 仍在运行"
                SetErrorLevel 3
                Quit
            ${EndIf}
            Sleep 1000
            IntOp $2 $2 + 1
        ${Else}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
                "${PRODUCT} 正在运行。$\r$\n$\r$\n请先关闭它，再点“重试”；点“取消”${CANCEL_TEXT}。" \
                /SD IDCANCEL IDRETRY retry
            SetErrorLevel 3
            Quit
            retry:
        ${EndIf}
    ${Loop}
FunctionEnd
!macroend
!insertmacro WAIT_WHILE_RUNNING "" "退出安装"
!insertmacro WAIT_WHILE_RUNNING "un." "退出卸载"

Section "${PRODUCT}" SecProgram
    SectionIn RO
    Call WaitWhileRunning
    SetOutPath "$INSTDIR"
    !insertmacro PROGRAMS INSTALL_FILE
    File "${STAGE}/使用说明.txt"
    ; PowerShell's completion for qzln-get.exe, when the release carries it.
    !if /FileExists "${STAGE}/qzln-get-completion.ps1"
        File "${STAGE}/qzln-get-completion.ps1"
    !endif
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\qzln.exe"

    WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\qzln.exe,0"
    WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" ${ESTIMATED_KB}
    WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
SectionEnd

Section /o "桌面快捷方式" SecDesktop
    CreateShortcut "$DESKTOP\${SHORTCUT}" "$INSTDIR\qzln.exe"
SectionEnd

; Only what the installer put there goes; the folder goes only when nothing else is left in it,
; so a file the user saved there stays, and the folder with it.
Section "Uninstall"
    Call un.WaitWhileRunning
    !insertmacro PROGRAMS UNINSTALL_FILE
    Delete "$INSTDIR\使用说明.txt"
    Delete "$INSTDIR\qzln-get-completion.ps1"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${SHORTCUT}"
    Delete "$DESKTOP\${SHORTCUT}"
    DeleteRegKey HKCU "${UNINST_KEY}"
SectionEnd
