-- Checks that the engine (quarn2 in the product's support folder) answers, and when it
-- does not, replaces it with the latest verified release, asking once for an
-- administrator password. Runs on its own; the plugin that started it does not wait.

-- Where the release is downloaded from: the engine and its published checksum list.
property engineRelease : "https://github.com/yt-dlp/yt-dlp/releases/latest/download"

-- The repair, one shell script run in the engine folder with the release folder as $1.
-- The download goes to a fresh file beside the engine and replaces it only once its
-- SHA-256 matches the release's checksum list, so a failed or unverified download leaves
-- the old engine in place. Each failure ends with one sentence for the error alert.
property replaceEngineCommand : "new= sums=
trap 'rm -f \"$new\" \"$sums\"' EXIT
new=$(mktemp quarn2.download.XXXXXX) && sums=$(mktemp quarn2.sums.XXXXXX) || exit 1
if ! curl -fsL -o \"$new\" \"$1/yt-dlp_macos\"; then
	echo 'The engine could not be downloaded.' >&2
	exit 1
fi
if ! curl -fsL -o \"$sums\" \"$1/SHA2-256SUMS\"; then
	echo 'The checksum list of the release could not be downloaded.' >&2
	exit 1
fi
want=$(awk '$2 == \"yt-dlp_macos\" || $2 == \"*yt-dlp_macos\" { print $1; exit }' \"$sums\")
if [ -z \"$want\" ]; then
	echo 'The checksum list of the release has no entry for the engine.' >&2
	exit 1
fi
got=$(shasum -a 256 \"$new\" | awk '{ print $1 }')
if [ \"$got\" != \"$want\" ]; then
	echo 'The downloaded engine does not match its published checksum.' >&2
	exit 1
fi
chmod 755 \"$new\" && mv -f \"$new\" quarn2"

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

set checkCmd to "cd " & quoted form of targetDir & " && ./quarn2 --version 2>&1"
try
	set versionOutput to do shell script checkCmd
on error errorMessage
	set versionOutput to errorMessage
end try

if versionOutput does not contain "ERROR" and versionOutput is not "" then return

if (length of versionOutput) > 150 then
	set trimmedOutput to (text 1 thru 150 of versionOutput) & "..."
else
	set trimmedOutput to versionOutput
end if

display dialog "There is a compatibility problem with the Pelmora on your machine. Please click the button below to fix this" & return & return & "After you do that, a second screen will prompt you to enter your Mac password. You must enter this password and click OK" buttons {"Run Compatibility Update"} default button "Run Compatibility Update"
delay 1
display notification "Updating quarn..." with title "Pelmora"

-- One command, so the administrator password is asked for once. The repair script's line
-- breaks reach the shell as line feeds, whatever an editor stored in the literal.
set progressDialog to "display dialog \"The update is proceeding in the background.  This may take 15-30 seconds. Please wait until you see a success message before using the Pelmora\" buttons {\"OK\"} giving up after 3"
set repairScript to replaceText(return, linefeed, replaceEngineCommand)
set updateCmd to "cd " & quoted form of targetDir & " && osascript -e " & quoted form of progressDialog & " && sh -c " & quoted form of repairScript & " sh " & quoted form of engineRelease
try
	do shell script updateCmd with administrator privileges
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
