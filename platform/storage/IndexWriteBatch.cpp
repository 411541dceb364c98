// A write batch is a registry state of the volume's: begun here, ended (and
// committed) when the object goes.
#include "IndexWriteBatch.h"

#include "IndexRegistry.h"

namespace platform {

IndexWriteBatch::IndexWriteBatch(int32 device)
	: fDevice(device),
	  fTicks(0),
	  fOpen(IndexRegistry::Shared().BeginWriteBatch(device) == B_OK)
{
}

IndexWriteBatch::~IndexWriteBatch()
{
	if (fOpen)
		IndexRegistry::Shared().EndWriteBatch(fDevice);
}

void IndexWriteBatch::Tick()
{
	// A look at the clock under the registry's lock for every file of a
	// walk cost a tenth of the walk; every 32nd file is often enough.
	if (fOpen && ++fTicks % 32 == 0)
		IndexRegistry::Shared().TickWriteBatch(fDevice);
}

}  // namespace platform
