-- Checks that the engine (quarn2 in the product's support folder) answers, and when it
-- does not, replaces it with the latest verified release. Everything runs as the user, who
-- owns the folder and the engine: nothing here needs administrator rights. Runs on its own;
-- the plugin that started it does not wait.

-- Where the release is downloaded from: the engine and its published checksum list.
property engineRelease : "https://github.com/yt-dlp/yt-dlp/releases/latest/download"

-- The check, one bash script run as the user with the engine folder as $1. It succeeds
-- only when the engine runs, exits with success and prints a version that does not speak
-- of an error. Any other outcome (no folder, no engine, an engine that cannot be run, a
-- failure, no answer within ENGINE_CHECK_TIME seconds (30 unless set), no output, an error
-- in the output) fails with the reason on standard error, which becomes the text the error
-- alert quotes. The answer goes through a file, not a pipe, so a hung engine's children
-- cannot keep the check waiting, and only its first 64 KiB are read. Bash, for its job
-- control: the engine leads a process group of its own, and the time-out ends the whole
-- group, so nothing the engine started is left running.
property checkEngineCommand : "if ! cd \"$1\" 2>/dev/null; then
	echo \"The engine folder $1 does not exist.\" >&2
	exit 1
fi
if [ ! -e quarn2 ]; then
	echo 'The engine quarn2 is missing.' >&2
	exit 1
fi
if [ ! -f quarn2 ] || [ ! -x quarn2 ]; then
	echo 'The engine quarn2 cannot be run: it is not an executable file.' >&2
	exit 1
fi
answer= late=
# Only this shell removes the files. A background job killed before it has dropped the
# traps it inherited runs this one too, and would take the engine's answer with it; $$
# is this shell's number in every subshell, so a child is asked whose child it is.
cleanup() {
	if [ \"$(exec /bin/sh -c 'echo $PPID')\" = \"$$\" ]; then
		/bin/rm -f \"$answer\" \"$late\"
	fi
}
trap cleanup EXIT
if ! answer=$(/usr/bin/mktemp \"${TMPDIR:-/tmp}/quarn2-check.XXXXXX\") || ! late=$(/usr/bin/mktemp \"${TMPDIR:-/tmp}/quarn2-late.XXXXXX\"); then
	echo 'No temporary file could be made for the engine check.' >&2
	exit 1
fi
limit=${ENGINE_CHECK_TIME:-30}
# Started with job control, the engine and the watchdog each lead a process group of
# their own. Job control is off again before either is waited for: left on, bash would
# forget the engine's exit status. Bash may still report a job's end (\"[1]+ Done\"),
# from this shell or from the watchdog before its own redirections apply, so the whole
# section writes its standard error, which the alert quotes, to /dev/null, and `jobs`
# takes any report still pending before it ends.
# The watchdog marks the time-out before it kills, so the verdict does not depend on
# which of the two ends first; once it is waited for, the mark is final.
{
	set -m
	./quarn2 --version </dev/null >\"$answer\" 2>&1 &
	engine=$!
	(/bin/sleep \"$limit\"; echo late >\"$late\"; kill -9 -- -\"$engine\") >/dev/null &
	watchdog=$!
	set +m
	wait \"$engine\"
	rc=$?
	kill -- -\"$watchdog\"
	wait \"$watchdog\"
	jobs >/dev/null
} 2>/dev/null
out=$(/usr/bin/head -c 65536 \"$answer\")
if [ -s \"$late\" ]; then
	echo \"The engine did not answer within $limit seconds.\" >&2
	exit 1
fi
if [ \"$rc\" -ne 0 ]; then
	echo \"The engine failed with exit status $rc.\" >&2
	if [ -n \"$out\" ]; then printf '%s\\n' \"$out\" >&2; fi
	exit 1
fi
case $out in
'')
	echo 'The engine printed no version.' >&2
	exit 1
	;;
*[Ee][Rr][Rr][Oo][Rr]*)
	printf '%s\\n' \"$out\" >&2
	exit 1
	;;
esac
printf '%s\\n' \"$out\""

-- The repair, one shell script run as the user with the release folder as $1 and the engine
-- folder as $2; it creates the engine folder when there is none. The download goes to a
-- fresh file beside the engine and replaces it only once its SHA-256 matches the release's
-- checksum list, so a failed or unverified download leaves the old engine in place. Each
-- failure ends with one sentence for the error alert, a failed transfer with curl's own
-- reason after it. Every transfer has a connection time-out, a stall limit and an overall
-- limit (ENGINE_CONNECT_TIMEOUT, ENGINE_STALL_TIME and ENGINE_MAX_TIME, in seconds, change
-- them) and a size limit, so no server can fill the disk: 256 MiB for the engine, 1 MiB for
-- the checksum list (ENGINE_MAX_SIZE and ENGINE_SUMS_MAX_SIZE, in bytes). It reads no curl
-- configuration file and goes over HTTPS only, redirects included.
-- Programs are called by their full paths. Nothing follows a link found in the folder:
-- the temporary files are new, and a link named quarn2 is replaced, not written through.
-- The temporary files go on any exit, a signal included; leftovers of a run killed
-- outright are cleared by a later run once an hour old.
property replaceEngineCommand : "new= sums= errors= pid=
connect=${ENGINE_CONNECT_TIMEOUT:-30} stall=${ENGINE_STALL_TIME:-60} limit=${ENGINE_MAX_TIME:-900}
engineSize=${ENGINE_MAX_SIZE:-268435456} sumsSize=${ENGINE_SUMS_MAX_SIZE:-1048576}
cleanup() {
	if [ -n \"$pid\" ]; then kill \"$pid\" 2>/dev/null; fi
	/bin/rm -f \"$new\" \"$sums\" \"$errors\"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM
# In the background and waited for, so a signal is handled at once, not when curl ends.
# -q must come first: it keeps curl from reading a configuration file. $3 is the most
# bytes the answer may have.
fetch() {
	/usr/bin/curl -q -fsSL --proto =https --proto-redir =https --connect-timeout \"$connect\" --speed-limit 1 --speed-time \"$stall\" --max-time \"$limit\" --max-filesize \"$3\" -o \"$1\" \"$2\" 2>\"$errors\" &
	pid=$!
	wait \"$pid\"
	rc=$?
	pid=
	return \"$rc\"
}
# The sentence, then what curl said (a line or two; bounded all the same).
failed() {
	echo \"$1\" >&2
	/usr/bin/head -c 2048 \"$errors\" >&2
	exit 1
}
if ! /bin/mkdir -p \"$2\" 2>/dev/null || ! cd \"$2\" 2>/dev/null; then
	echo \"The engine folder $2 could not be created.\" >&2
	exit 1
fi
/usr/bin/find . -maxdepth 1 \\( -name 'quarn2.download.*' -o -name 'quarn2.sums.*' -o -name 'quarn2.errors.*' \\) -mmin +60 -exec /bin/rm -f {} + 2>/dev/null
if ! new=$(/usr/bin/mktemp quarn2.download.XXXXXX) || ! sums=$(/usr/bin/mktemp quarn2.sums.XXXXXX) || ! errors=$(/usr/bin/mktemp quarn2.errors.XXXXXX); then
	echo 'No temporary file could be made in the engine folder.' >&2
	exit 1
fi
if ! fetch \"$new\" \"$1/yt-dlp_macos\" \"$engineSize\"; then
	failed 'The engine could not be downloaded.'
fi
if ! fetch \"$sums\" \"$1/SHA2-256SUMS\" \"$sumsSize\"; then
	failed 'The checksum list of the release could not be downloaded.'
fi
want=$(/usr/bin/awk '$2 == \"yt-dlp_macos\" || $2 == \"*yt-dlp_macos\" { print $1; exit }' \"$sums\")
if [ -z \"$want\" ]; then
	echo 'The checksum list of the release has no entry for the engine.' >&2
	exit 1
fi
got=$(/usr/bin/shasum -a 256 \"$new\" | /usr/bin/awk '{ print $1 }')
if [ \"$got\" != \"$want\" ]; then
	echo 'The downloaded engine does not match its published checksum.' >&2
	exit 1
fi
# mv would move the file into a folder that a link named quarn2 leads to; the link goes.
if [ -h quarn2 ]; then
	/bin/rm -f quarn2
fi
/bin/chmod 755 \"$new\" && /bin/mv -f \"$new\" quarn2"

on replaceText(searchTerm, replacement, theText)
	set savedDelimiters to AppleScript's text item delimiters
	set AppleScript's text item delimiters to searchTerm
	set theParts to text items of theText
	set AppleScript's text item delimiters to replacement
	set joinedText to theParts as text
	set AppleScript's text item delimiters to savedDelimiters
	return joinedText
end replaceText

set targetDir to (POSIX path of (path to home folder)) & "Library/Application Support/Corvane Software/Pelmora"

display notification "QUARN update check started" with title "Pelmora"

-- The shell pieces' line breaks reach the shell as line feeds, whatever an editor stored
-- in the literals.
set checkScript to replaceText(return, linefeed, checkEngineCommand)
set repairScript to replaceText(return, linefeed, replaceEngineCommand)

set checkCmd to "/bin/bash -c " & quoted form of checkScript & " bash " & quoted form of targetDir
try
	do shell script checkCmd
	-- The engine answers: nothing more to do.
	return
on error errorMessage
	set versionOutput to errorMessage
end try

if (length of versionOutput) > 150 then
	set trimmedOutput to (text 1 thru 150 of versionOutput) & "..."
else
	set trimmedOutput to versionOutput
end if

display dialog "There is a compatibility problem with the Pelmora on your machine. Please click the button below to fix this" buttons {"Run Compatibility Update"} default button "Run Compatibility Update"
delay 1
display notification "Updating quarn..." with title "Pelmora"

display dialog "The update is proceeding in the background.  This may take 15-30 seconds. Please wait until you see a success message before using the Pelmora" buttons {"OK"} giving up after 3

-- As the user, like the check: the folder and the engine are the user's.
set updateCmd to "/bin/sh -c " & quoted form of repairScript & " sh " & quoted form of engineRelease & " " & quoted form of targetDir
try
	do shell script updateCmd
on error errorMessage
	set alertMessage to errorMessage & return & "- - -" & return & trimmedOutput
	display alert "An error occurred during the update process" message alertMessage as critical buttons {"Close"} default button "Close"
	return
end try

set updateCmd to "cd " & quoted form of targetDir & " && ./quarn2 --update 2>&1"
try
	set versionOutput to do shell script updateCmd
on error errorMessage
	set versionOutput to errorMessage
end try
set versionOutput to replaceText("yt-dlp", "app", versionOutput)

if versionOutput contains "ERROR" or versionOutput is "" then
	set alertMessage to "Pelmora cannot be propperly updated. Call to support." & return & "Output:" & return & versionOutput
	display alert "Error: Pelmora cannot be propperly updated." message alertMessage as critical buttons {"Close"} default button "Close"
else
	display dialog "The Pelmora has been updated successfully. You may begin using it" buttons {"Okay"} default button "Okay"
end if
