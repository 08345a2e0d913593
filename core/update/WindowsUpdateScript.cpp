// The text of the Windows install helper, a PowerShell script (WindowsUpdateCommand::script).
#include "WindowsUpdateCommand.h"

using namespace Qt::StringLiterals;

namespace {

// The script expression that yields the text: base64 of its UTF-8 inside a call of the script's
// decoder D. The base64 alphabet needs no escaping, so no value can end the literal or become code.
QString data(const QString &text) {
    // The result is a complete expression, parentheses included, so it can stand wherever the
    // script needs a value, even before a method call such as .Split. The text C:\A becomes (D
    // 'QzpcQQ=='), and D gives back C:\A when the script runs.
    return u"(D '%1')"_s.arg(QString::fromLatin1(text.toUtf8().toBase64()));
}

// The path as Windows writes it, whichever system generates the script.
QString windowsSeparators(QString path) {
    // Works on its own copy, so the plan keeps its spelling: C:/Apps/X goes into the script as
    // C:\Apps\X. Meant for paths only; a slash in the version or the publisher subject has to stay
    // as it is, since the subject is compared exactly.
    return path.replace(u'/', u'\\');
}

// Up to the inputs: stop on every error, no progress display, only the host's own modules.
const char16_t *const ScriptPreamble = uR"ps1($ErrorActionPreference = 'Stop'
$ProgressPreference = 'SilentlyContinue'
$env:PSModulePath = Join-Path $PSHOME 'Modules'
function D([string]$text) {
    return [System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String($text))
}
)ps1";

// The plan's texts, as data.
const char16_t *const ScriptInputs = uR"ps1($installer = @INSTALLER@
$installDir = @INSTALL_DIR@
$exe = @EXE@
$resultPath = @RESULT_PATH@
$version = @VERSION@
$expected = @EXPECTED@
$publisherSubject = @PUBLISHER_SUBJECT@
$publisherThumbprints = @(@PUBLISHER_THUMBPRINTS@.Split(',') | Where-Object { $_ -ne '' })
)ps1";

// The helper's shared state and its checks. Functions write that state with the $script: prefix,
// because a plain assignment would only make a local variable. Open-VerifiedCopy retries on
// exceptions, up to 10 times with 200 ms between, but a wrong digest or a missing source ends it
// at once. Test-Held rewinds the open handle before hashing, so the copy can be checked again
// before a later start. Test-Publisher leaves its reason in $note. Save-Result gives up silently
// after 20 failed writes, so an unwritable record does not stop the installation.
const char16_t *const ScriptFunctions = uR"ps1($onWindows = [System.Environment]::OSVersion.Platform -eq [System.PlatformID]::Win32NT
$silentArgs = '/S /D=' + $installDir
$attempts = New-Object System.Collections.ArrayList
$outcome = ''
$note = ''
$relaunch = $true
$starting = $false
$work = $null
$copy = $null
$held = $null
$tree = $null
$retain = $false

function Test-Exe {
    return (Test-Path -LiteralPath $exe -PathType Leaf)
}

function New-PrivateDirectory {
    $path = Join-Path ([System.IO.Path]::GetTempPath()) ('RururarEzov-install-' + [System.Guid]::NewGuid().ToString('N'))
    if (Test-Path -LiteralPath $path) {
        throw 'private directory exists'
    }
    if ($onWindows) {
        # Not inherited from the temporary folder: only the user, the system and administrators.
        $security = New-Object System.Security.AccessControl.DirectorySecurity
        $security.SetAccessRuleProtection($true, $false)
        $rights = [System.Security.AccessControl.FileSystemRights]::FullControl
        $inheritance = [System.Security.AccessControl.InheritanceFlags]'ContainerInherit, ObjectInherit'
        $propagation = [System.Security.AccessControl.PropagationFlags]::None
        $allow = [System.Security.AccessControl.AccessControlType]::Allow
        $identities = @(
            [System.Security.Principal.WindowsIdentity]::GetCurrent().User,
            (New-Object System.Security.Principal.SecurityIdentifier 'S-1-5-18'),
            (New-Object System.Security.Principal.SecurityIdentifier 'S-1-5-32-544'))
        foreach ($identity in $identities) {
            $rule = New-Object System.Security.AccessControl.FileSystemAccessRule($identity, $rights, $inheritance, $propagation, $allow)
            $security.AddAccessRule($rule)
        }
        # Created with its access list in one step, never open to others in between.
        if ($PSVersionTable.PSEdition -eq 'Core') {
            [System.IO.FileSystemAclExtensions]::Create((New-Object System.IO.DirectoryInfo $path), $security)
        } else {
            [void][System.IO.Directory]::CreateDirectory($path, $security)
        }
    } else {
        [void][System.IO.Directory]::CreateDirectory($path)
        & chmod 700 -- $path
        if ($LASTEXITCODE -ne 0) {
            throw 'cannot restrict the private directory'
        }
    }
    return $path
}

function Close-Held {
    if ($null -ne $script:held) {
        $script:held.Dispose()
        $script:held = $null
    }
}

function Test-Held {
    if ($null -eq $script:held) {
        return $false
    }
    try {
        $script:held.Position = 0
        $sha = [System.Security.Cryptography.SHA256]::Create()
        try {
            $digest = $sha.ComputeHash($script:held)
        } finally {
            $sha.Dispose()
        }
        $hex = -join ($digest | ForEach-Object { $_.ToString('x2') })
        return ($hex -ceq $expected)
    } catch {
        return $false
    }
}

# The installer never runs from where it was downloaded: the copy stays open for reading, shared
# only for reading, so that it cannot change between the check and the start.
function Open-VerifiedCopy {
    for ($attempt = 1; $attempt -le 10; $attempt++) {
        try {
            Close-Held
            [System.IO.File]::Copy($installer, $script:copy, $true)
            $script:held = [System.IO.File]::Open($script:copy, [System.IO.FileMode]::Open, [System.IO.FileAccess]::Read, [System.IO.FileShare]::Read)
            return (Test-Held)
        } catch {
            if (-not (Test-Path -LiteralPath $installer -PathType Leaf)) {
                return $false
            }
            if ($attempt -lt 10) {
                Start-Sleep -Milliseconds 200
            }
        }
    }
    return $false
}

# BEGIN Get-InstallerSignature
function Get-InstallerSignature([string]$path) {
    $signature = Microsoft.PowerShell.Security\Get-AuthenticodeSignature -LiteralPath $path
    $thumbprint = ''
    $subject = ''
    if ($null -ne $signature.SignerCertificate) {
        $thumbprint = [string]$signature.SignerCertificate.Thumbprint
        $subject = [string]$signature.SignerCertificate.Subject
    }
    return [pscustomobject]@{ Status = [string]$signature.Status; Thumbprint = $thumbprint; Subject = $subject }
}
# END Get-InstallerSignature

function Test-Publisher {
    try {
        $signature = Get-InstallerSignature $script:copy
    } catch {
        $script:note = 'Authenticode check failed: ' + $_.Exception.Message
        return $false
    }
    if ($signature.Status -cne 'Valid') {
        $script:note = 'Authenticode status: ' + $signature.Status
        return $false
    }
    $thumbprint = $signature.Thumbprint.ToUpperInvariant()
    if ($thumbprint -ne '' -and $publisherThumbprints -ccontains $thumbprint) {
        return $true
    }
    if ($publisherSubject -ne '' -and $publisherSubject -ceq $signature.Subject) {
        return $true
    }
    $script:note = 'installer signed by an unexpected publisher: ' + $signature.Subject
    return $false
}

function Save-Result([string]$phase) {
    $record = [ordered]@{
        version = $version
        phase = $phase
        outcome = $script:outcome
        attempts = @($script:attempts)
        helperPid = $PID
        exePresent = (Test-Exe)
        note = $script:note
        at = [System.DateTime]::UtcNow.ToString("yyyy-MM-dd'T'HH:mm:ss.fffffff'Z'", [System.Globalization.CultureInfo]::InvariantCulture)
    }
    $json = ConvertTo-Json -InputObject $record -Compress -Depth 4
    for ($write = 1; $write -le 20; $write++) {
        try {
            [System.IO.File]::WriteAllText($resultPath, $json + [System.Environment]::NewLine, (New-Object System.Text.UTF8Encoding $false))
            return
        } catch {
            if ($write -lt 20) {
                Start-Sleep -Milliseconds 100
            }
        }
    }
}
)ps1";

// User scope only: a job object holds the helper, so the installer and everything it starts
// belong to it and can be counted.
const char16_t *const ScriptInstallerTree = uR"ps1(
# BEGIN New-InstallerTree
function New-InstallerTree {
    if (-not $onWindows) {
        return
    }
    $source = @'
using System;
using System.ComponentModel;
using System.Runtime.InteropServices;

public sealed class InstallerTree : IDisposable {
    [DllImport("kernel32.dll", SetLastError = true)]
    static extern IntPtr CreateJobObject(IntPtr attributes, IntPtr name);
    [DllImport("kernel32.dll", SetLastError = true)]
    static extern bool AssignProcessToJobObject(IntPtr job, IntPtr process);
    [DllImport("kernel32.dll", SetLastError = true)]
    static extern bool IsProcessInJob(IntPtr process, IntPtr job, out bool result);
    [DllImport("kernel32.dll", SetLastError = true)]
    static extern bool QueryInformationJobObject(IntPtr job, int infoClass, IntPtr info, int length, IntPtr returned);
    [DllImport("kernel32.dll", SetLastError = true)]
    static extern bool CloseHandle(IntPtr handle);
    [DllImport("kernel32.dll")]
    static extern IntPtr GetCurrentProcess();

    IntPtr job;

    public InstallerTree() {
        job = CreateJobObject(IntPtr.Zero, IntPtr.Zero);
        if (job == IntPtr.Zero)
            throw new Win32Exception(Marshal.GetLastWin32Error());
        if (!AssignProcessToJobObject(job, GetCurrentProcess())) {
            int error = Marshal.GetLastWin32Error();
            CloseHandle(job);
            job = IntPtr.Zero;
            throw new Win32Exception(error);
        }
    }

    public void Track(IntPtr process) {
        bool inside;
        if (!IsProcessInJob(process, job, out inside))
            throw new Win32Exception(Marshal.GetLastWin32Error());
        if (!inside && !AssignProcessToJobObject(job, process))
            throw new Win32Exception(Marshal.GetLastWin32Error());
    }

    // JOBOBJECT_BASIC_ACCOUNTING_INFORMATION (class 1, 48 bytes): ActiveProcesses at byte 40.
    public int Active() {
        IntPtr info = Marshal.AllocHGlobal(48);
        try {
            if (!QueryInformationJobObject(job, 1, info, 48, IntPtr.Zero))
                throw new Win32Exception(Marshal.GetLastWin32Error());
            return Marshal.ReadInt32(info, 40);
        } finally {
            Marshal.FreeHGlobal(info);
        }
    }

    public void Dispose() {
        if (job != IntPtr.Zero) {
            CloseHandle(job);
            job = IntPtr.Zero;
        }
    }
}
'@
    # The compiler's temporary files go to the private directory.
    $savedTmp = $env:TMP
    $savedTemp = $env:TEMP
    try {
        $env:TMP = $script:work
        $env:TEMP = $script:work
        Add-Type -TypeDefinition $source -Language CSharp
    } finally {
        $env:TMP = $savedTmp
        $env:TEMP = $savedTemp
    }
    $script:tree = New-Object InstallerTree
}
# END New-InstallerTree
)ps1";

// Runs the installation and settles $outcome. Exit code 0 with the application present means
// installed; code 2 with it present ends without a second run. Anything else leads to one more
// run, provided the copy still has its digest: code 1, then 0, gives installed with two attempts
// on record. Wait-Installer spends one budget on the process and its descendants: of 60000 ms, an
// installer that exits after 50000 leaves them 10000. The tracker's count is compared with 1
// because the helper itself belongs to the job. On a timeout its outcome is set before the throw,
// so the outer catch keeps it.
const char16_t *const ScriptMainSequence = uR"ps1(
# The budget covers the process and, with the tracker, everything it started.
function Wait-Installer($process, [int]$budget, [string]$phase) {
    $watch = [System.Diagnostics.Stopwatch]::StartNew()
    try {
        if ($null -eq $process) {
            throw 'missing process handle'
        }
        # Read once, so that the exit code stays readable after the exit.
        $handle = $process.Handle
        if ($null -ne $script:tree) {
            $script:tree.Track($handle)
        }
        if (-not $process.WaitForExit($budget)) {
            throw 'process still running'
        }
        while ($null -ne $script:tree -and $script:tree.Active() -gt 1) {
            if ($watch.ElapsedMilliseconds -ge $budget) {
                throw 'installer descendants still running'
            }
            Start-Sleep -Milliseconds 50
        }
    } catch {
        $message = $_.Exception.Message
        # A still running installer keeps its copy: the private directory stays.
        $script:outcome = $phase + '-timeout'
        $script:relaunch = $false
        $script:retain = $true
        $code = 'unknown'
        $id = 'unknown'
        if ($null -ne $process) {
            $id = [string]$process.Id
            if ($process.HasExited) {
                $code = [string]$process.ExitCode
            }
        }
        $script:note = $phase + ' exitCode=' + $code + ' PID=' + $id + ' budgetMs=' + $budget + ' copy=' + $script:copy + ': ' + $message
        throw $script:note
    }
}

function Invoke-Installer {
    Start-Sleep -Milliseconds @SETTLE_MS@
    $script:starting = $true
    $process = Start-Process -FilePath $script:copy -ArgumentList $silentArgs -PassThru@RUN_AS@
    Wait-Installer $process @INSTALLER_WAIT_MS@ 'installer'
    return [int]$process.ExitCode
}

Save-Result 'waiting'
try {
    $application = Get-Process -Id @PID@ -ErrorAction SilentlyContinue
    if ($null -ne $application -and -not $application.WaitForExit(@EXIT_WAIT_MS@)) {
        $outcome = 'app-still-running'
        $relaunch = $false
    } else {
        Save-Result 'verifying'
        $work = New-PrivateDirectory
        $copy = Join-Path $work 'RururarEzov-Setup.exe'
        if (-not (Open-VerifiedCopy)) {
            $outcome = 'installer-changed'
        } elseif (-not (Test-Publisher)) {
            $outcome = 'signature-invalid'
        } else {
            @TRACK_TREE@
            Save-Result 'started'
            $code = Invoke-Installer
            [void]$attempts.Add([ordered]@{ exitCode = $code })
            if ($code -eq 0 -and (Test-Exe)) {
                $outcome = 'installed'
            } elseif ($code -eq 2 -and (Test-Exe)) {
                $outcome = 'not-installed'
            } elseif (-not (Test-Held)) {
                $outcome = 'installer-changed'
            } else {
                $code = Invoke-Installer
                [void]$attempts.Add([ordered]@{ exitCode = $code })
                if ($code -eq 0 -and (Test-Exe)) {
                    $outcome = 'installed'
                } elseif (Test-Exe) {
                    $outcome = 'not-installed'
                } else {
                    $outcome = 'partial-install'
                }
            }
        }
    }
} catch {
    $note = $_.Exception.Message
    if ($outcome -eq '') {
        if ($attempts.Count -gt 0 -and -not (Test-Exe)) {
            $outcome = 'partial-install'
        } elseif ($attempts.Count -gt 0) {
            $outcome = 'not-installed'
        } elseif ($starting) {
            $outcome = '@NOT_STARTED@'
        } else {
            $outcome = 'installer-not-started'
        }
    }
}

if ($outcome -eq 'partial-install') {
    # The installer's own window lets the user finish what it left half done.
    $relaunch = $false
    $recovery = $null
    if (Test-Held) {
        try {
            $recovery = Start-Process -FilePath $copy -ArgumentList ('/D=' + $installDir) -PassThru@RUN_AS@
            $note = 'installer window opened for recovery'
        } catch {
            $note = $_.Exception.Message
        }
    } else {
        $note = 'the installer copy changed; recovery window not opened'
    }
    Save-Result 'done'
    if ($null -ne $recovery) {
        try {
            Wait-Installer $recovery @RECOVERY_WAIT_MS@ 'recovery'
        } catch {
            Save-Result 'done'
        }
    }
} else {
    Save-Result 'done'
}

Close-Held
if ($null -ne $tree) {
    $tree.Dispose()
}
if (-not $retain -and $null -ne $work) {
    for ($removal = 1; $removal -le 20; $removal++) {
        try {
            Remove-Item -LiteralPath $work -Recurse -Force
        } catch {
        }
        if (-not (Test-Path -LiteralPath $work)) {
            break
        }
        Start-Sleep -Milliseconds 250
    }
}
if ($relaunch -and (Test-Exe)) {
    try {
        $start = New-Object System.Diagnostics.ProcessStartInfo
        $start.FileName = $exe
        $start.UseShellExecute = $false
        [void][System.Diagnostics.Process]::Start($start)
    } catch {
    }
})ps1";

} // namespace

namespace WindowsUpdateCommand {

// Builds the text in three steps: join the blocks, fill the placeholders, convert the line ends.
// The blocks must be complete before the filling, since a placeholder in a block added later would
// stay in the script as plain text. The same plan gives the same script, because nothing but the
// plan and the constant blocks goes in; the random directory name and the times are made when the
// script runs.
QString script(const WindowsInstallPlan &plan) {
    // The steps below lean on this check: the thumbprints are pure hex and so hold no comma, the
    // digest has its full length, and the process id and the waits are in range. A refused plan
    // gives an empty text, which arguments passes on as an empty list.
    if (!validate(plan).isEmpty())
        return {};
    // The list crosses into the script as one comma-separated text, which the script splits again.
    // With no thumbprints the joined text is empty, and the script's filter on empty pieces turns
    // it into an empty list, so that only the subject can match.
    QStringList thumbprints;
    // Test-Publisher raises the signer's thumbprint to upper case and compares with -ccontains,
    // which respects case. A configured ab12... would therefore never match unless it became
    // AB12... here. The digest goes the other way, to lower case, because Test-Held formats its
    // bytes with x2 and compares with -ceq.
    for (const QString &thumbprint : plan.publisherThumbprints)
        thumbprints.append(thumbprint.toUpper());

    // The order is part of the program, since PowerShell runs the text from top to bottom. The
    // preamble defines D before the inputs call it, and its Stop preference turns cmdlet errors
    // into exceptions that the later try blocks can catch. The inputs come before the functions
    // block, whose first lines already read $installDir to build the silent arguments.
    QString text = QString::fromUtf16(ScriptPreamble) + QString::fromUtf16(ScriptInputs) + QString::fromUtf16(ScriptFunctions);
    // For a machine-wide install the tracker is left out: its function is not defined, $tree stays
    // null, and Wait-Installer watches only the process it started. In user scope
    // New-InstallerTree is called after the private directory exists, because the C# compilation
    // puts its temporary files there, and before the first start, so that children of the helper
    // are born inside the job. Track assigns a process only when it is not yet a member. Closing
    // the job ends no process, as no such limit is set on it.
    if (!plan.machineScope)
        text += QString::fromUtf16(ScriptInstallerTree);
    // Comes last because it acts at once: it records the waiting phase and waits for the
    // application to exit before it touches the installer. Its own end is ordered too. The held
    // copy is closed before the private directory is removed, since Windows does not delete a file
    // held open that way, and the tracker is disposed before the application is started again.
    // After a timeout the directory stays and nothing is relaunched. A partial install is recorded
    // as done before the recovery window is awaited, and again only if that wait fails.
    text += QString::fromUtf16(ScriptMainSequence);

    // The placeholders are replaced by base64 expressions and decimal numbers only, which hold
    // no placeholder in turn.
    const std::pair<const char16_t *, QString> values[] = {
        {u"@INSTALLER@", data(windowsSeparators(plan.installerPath))},
        {u"@INSTALL_DIR@", data(windowsSeparators(plan.installDir))},
        {u"@EXE@", data(windowsSeparators(plan.relaunchPath))},
        {u"@RESULT_PATH@", data(windowsSeparators(plan.resultPath))},
        {u"@VERSION@", data(plan.version)},
        {u"@EXPECTED@", data(QString::fromLatin1(plan.sha256.toLower()))},
        {u"@PUBLISHER_SUBJECT@", data(plan.publisherSubject)},
        {u"@PUBLISHER_THUMBPRINTS@", data(thumbprints.join(u','))},
        {u"@PID@", QString::number(plan.pid)},
        {u"@EXIT_WAIT_MS@", QString::number(plan.exitWaitMs)},
        {u"@INSTALLER_WAIT_MS@", QString::number(plan.installerWaitMs)},
        {u"@RECOVERY_WAIT_MS@", QString::number(plan.recoveryWaitMs)},
        {u"@SETTLE_MS@", QString::number(plan.settleMs)},
        {u"@RUN_AS@", plan.machineScope ? u" -Verb RunAs"_s : QString()},
        {u"@TRACK_TREE@", plan.machineScope ? u"# machine scope: the elevated installer's own exit is awaited"_s
                                             : u"New-InstallerTree"_s},
        {u"@NOT_STARTED@", plan.machineScope ? u"elevation-declined"_s : u"installer-not-started"_s},
    };
    // Each replacement covers every occurrence, which @RUN_AS@ needs: it stands both at the silent
    // start and at the recovery start. The closing @ keeps names apart, so @INSTALLER@ does not
    // match inside @INSTALLER_WAIT_MS@. A settle pause of 500 turns -Milliseconds @SETTLE_MS@ into
    // -Milliseconds 500. The value for @RUN_AS@ begins with a space because the placeholder
    // directly follows -PassThru. In machine scope @TRACK_TREE@ becomes a script comment, which
    // works only while that placeholder has a line to itself.
    for (const auto &[placeholder, value] : values)
        text.replace(QString::fromUtf16(placeholder), value);
    // Runs once and last. The inserted values hold no line breaks, so only the script's own line
    // ends change; a second pass would turn each \r\n into \r\r\n.
    text.replace(u"\n"_s, u"\r\n"_s);
    return text;
}

} // namespace WindowsUpdateCommand
