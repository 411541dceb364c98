// The settings window's three buttons: About, the Tracker notice and the
// label index on the boot volume.
#include "setWin.h"

#include <Alert.h>
#include <AppDefs.h>
#include <FsInfo.h>
#include <Message.h>
#include <Roster.h>
#include <TypeConstants.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include "AboutInfo.h"

void
setWin::about()
{
	BAlert* alert = new BAlert("Huemark",
		"This is Huemark\n\nDon't use the source. It stinks!\n\n"
		HUEMARK_MAKER_EMAIL "\n" HUEMARK_MAKER_HOST "\n",
		"Yay, homepage!", "Thank you, and good night!", NULL,
		B_WIDTH_AS_USUAL, B_INFO_ALERT);
	int32 choice = alert->Go();
	if (choice != 0)
		return;

	BMessage message(B_ARGV_RECEIVED);
	message.AddString("argv", "NetPositive");
	message.AddString("argv", HUEMARK_MAKER_URL);
	message.AddInt32("argc", 2);
	// This platform's roster hands the browser a URL rather than a message;
	// it reads it from "be:url". The argument list stays as it always was.
	message.AddString("be:url", HUEMARK_MAKER_URL);
	// A browser that cannot be started is not reported.
	be_roster->Launch(B_WEB_BROWSER_SIGNATURE, &message);
}

void
setWin::CreateIndex()
{
	BVolumeRoster roster;
	BVolume bootVolume;
	// Neither a missing boot volume nor an index that is already there (or
	// a file system without indexes) is an error worth telling the user.
	if (roster.GetBootVolume(&bootVolume) == B_OK)
		fs_create_index(bootVolume.Device(), "META:label", B_STRING_TYPE, 0);

	BAlert* alert = new BAlert("Huemark", "It's done. Try a query now.",
		"If you say so\xE2\x80\xA6", NULL, NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	alert->Go(NULL);
}

void
setWin::ShowInTracker()
{
	BAlert* alert = new BAlert("Huemark", "Not implemented yet.",
		"Dissappointed!", NULL, NULL, B_WIDTH_AS_USUAL, B_STOP_ALERT);
	alert->Go(NULL);
}
